// Every request the shell sends to the server's REST interface, in one place: its
// method, its path (or the builder of a path that carries an id), whether the
// session's token goes with it, the record of its JSON body and the reader of the
// record that a 2xx reply carries. Commands judge the status themselves; a request
// whose reply is not read has no `decode_reply`.
//
// An identifier in a path comes from a server reply, so it is outside input: it is
// written as exactly one percent-encoded path segment, and no "/", "?", "#" or dot
// segment in it can point the request at another resource.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/http.h"
#include "zun/records/auth.h"
#include "zun/records/device.h"
#include "zun/records/permission_json.h"
#include "zun/records/requests.h"
#include "zun/records/schedule.h"
#include "zun/records/status.h"

namespace zun::client::rest {

// "/api/roles/<id>".
std::string role_path(std::string_view id);
// "/api/users/<id>".
std::string user_path(std::string_view id);
// "/api/users/<id>/role".
std::string user_role_path(std::string_view id);

// The body of a batch import: the records as one JSON array.
void encode_device_batch(const std::vector<records::Device>& devices, std::string& out);
void encode_facility_batch(const std::vector<records::Facility>& facilities, std::string& out);

// Appends the body of request R, as its `encode_body` writes it, to an empty text.
template <class R>
std::string body_of(const typename R::Body& body) {
  std::string out;
  R::encode_body(body, out);
  return out;
}

// --- requests without a token (built on the client directly)

struct GetStatus {
  static constexpr HttpMethod method = HttpMethod::kGet;
  static constexpr std::string_view path = "/api/status";
  static constexpr bool with_token = false;
  static constexpr auto decode_reply = &records::decode_server_status;
};

struct Login {
  static constexpr HttpMethod method = HttpMethod::kPost;
  static constexpr std::string_view path = "/api/auth/login";
  static constexpr bool with_token = false;
  using Body = records::LoginRequest;
  static constexpr auto encode_body = &records::encode_login_request;
  static constexpr auto decode_reply = &records::decode_auth_response;
};

// --- requests with the session's token

// The start-up check of a saved token: only the status counts. Built on the client
// with the saved token, before the session exists.
struct GetMe {
  static constexpr HttpMethod method = HttpMethod::kGet;
  static constexpr std::string_view path = "/api/auth/me";
  static constexpr bool with_token = true;
};

struct ListDevices {
  static constexpr HttpMethod method = HttpMethod::kGet;
  static constexpr std::string_view path = "/api/devices";
  static constexpr bool with_token = true;
  static constexpr auto decode_reply = &records::decode_device_list;
};

struct CreateDevice {
  static constexpr HttpMethod method = HttpMethod::kPost;
  static constexpr std::string_view path = "/api/devices";
  static constexpr bool with_token = true;
  using Body = records::Device;
  static constexpr auto encode_body = &records::encode_device;
};

struct ImportDevices {
  static constexpr HttpMethod method = HttpMethod::kPost;
  static constexpr std::string_view path = "/api/devices/import";
  static constexpr bool with_token = true;
  using Body = std::vector<records::Device>;
  static constexpr auto encode_body = &encode_device_batch;
  static constexpr auto decode_reply = &records::decode_import_result;
};

// The body is a multipart form holding the spreadsheet as it is (batch/ builds it).
struct ImportDevicesXls {
  static constexpr HttpMethod method = HttpMethod::kPost;
  static constexpr std::string_view path = "/api/devices/import-xls";
  static constexpr bool with_token = true;
  static constexpr auto decode_reply = &records::decode_xls_import_response;
};

struct ListFacilities {
  static constexpr HttpMethod method = HttpMethod::kGet;
  static constexpr std::string_view path = "/api/facilities";
  static constexpr bool with_token = true;
  static constexpr auto decode_reply = &records::decode_facility_list;
};

struct CreateFacility {
  static constexpr HttpMethod method = HttpMethod::kPost;
  static constexpr std::string_view path = "/api/facilities";
  static constexpr bool with_token = true;
  using Body = records::Facility;
  static constexpr auto encode_body = &records::encode_facility;
};

struct ImportFacilities {
  static constexpr HttpMethod method = HttpMethod::kPost;
  static constexpr std::string_view path = "/api/facilities/import";
  static constexpr bool with_token = true;
  using Body = std::vector<records::Facility>;
  static constexpr auto encode_body = &encode_facility_batch;
  static constexpr auto decode_reply = &records::decode_import_result;
};

struct ListSchedules {
  static constexpr HttpMethod method = HttpMethod::kGet;
  static constexpr std::string_view path = "/api/schedules";
  static constexpr bool with_token = true;
  static constexpr auto decode_reply = &records::decode_schedule_list;
};

// The journal's path is this one followed by "?" and the journal's query, which the
// journal command builds with every value percent-encoded.
struct ListEventLogs {
  static constexpr HttpMethod method = HttpMethod::kGet;
  static constexpr std::string_view path = "/api/event-logs";
  static constexpr bool with_token = true;
  static constexpr auto decode_reply = &records::decode_event_log_list;
};

struct ListPermissions {
  static constexpr HttpMethod method = HttpMethod::kGet;
  static constexpr std::string_view path = "/api/permissions";
  static constexpr bool with_token = true;
  static constexpr auto decode_reply = &records::decode_permissions_response;
};

struct ListRoles {
  static constexpr HttpMethod method = HttpMethod::kGet;
  static constexpr std::string_view path = "/api/roles";
  static constexpr bool with_token = true;
  static constexpr auto decode_reply = &records::decode_role_list;
};

struct CreateRole {
  static constexpr HttpMethod method = HttpMethod::kPost;
  static constexpr std::string_view path = "/api/roles";
  static constexpr bool with_token = true;
  using Body = records::CreateRoleRequest;
  static constexpr auto encode_body = &records::encode_create_role_request;
  static constexpr auto decode_reply = &records::decode_role;
};

struct UpdateRole {
  static constexpr HttpMethod method = HttpMethod::kPatch;
  static std::string path(std::string_view role_id) { return role_path(role_id); }
  static constexpr bool with_token = true;
  using Body = records::UpdateRoleRequest;
  static constexpr auto encode_body = &records::encode_update_role_request;
  static constexpr auto decode_reply = &records::decode_role;
};

struct DeleteRole {
  static constexpr HttpMethod method = HttpMethod::kDelete;
  static std::string path(std::string_view role_id) { return role_path(role_id); }
  static constexpr bool with_token = true;
};

struct ListUsers {
  static constexpr HttpMethod method = HttpMethod::kGet;
  static constexpr std::string_view path = "/api/users";
  static constexpr bool with_token = true;
  static constexpr auto decode_reply = &records::decode_user_list_response;
};

struct CreateUser {
  static constexpr HttpMethod method = HttpMethod::kPost;
  static constexpr std::string_view path = "/api/users";
  static constexpr bool with_token = true;
  using Body = records::CreateUserRequest;
  static constexpr auto encode_body = &records::encode_create_user_request;
  static constexpr auto decode_reply = &records::decode_user_summary;
};

struct UpdateUser {
  static constexpr HttpMethod method = HttpMethod::kPatch;
  static std::string path(std::string_view user_id) { return user_path(user_id); }
  static constexpr bool with_token = true;
  using Body = records::UpdateUserRequest;
  static constexpr auto encode_body = &records::encode_update_user_request;
};

struct SetUserRole {
  static constexpr HttpMethod method = HttpMethod::kPut;
  static std::string path(std::string_view user_id) { return user_role_path(user_id); }
  static constexpr bool with_token = true;
  using Body = records::SetRoleRequest;
  static constexpr auto encode_body = &records::encode_set_role_request;
  static constexpr auto decode_reply = &records::decode_user_summary;
};

struct DeleteUser {
  static constexpr HttpMethod method = HttpMethod::kDelete;
  static std::string path(std::string_view user_id) { return user_path(user_id); }
  static constexpr bool with_token = true;
};

}  // namespace zun::client::rest
