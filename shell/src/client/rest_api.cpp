/*
 * Builds the request paths that carry an id and writes import batches as JSON. The path builders
 * share with_segment, so the id is encoded in one place.
 */
#include "client/rest_api.h"

#include "zun/text.h"

namespace zun::client::rest {
namespace {

std::string with_segment(std::string_view prefix, std::string_view id, std::string_view suffix) {
  std::string path(prefix);
  append_percent_encoded(path, id, UrlPart::kPathSegment);
  // Added after the encoding, so its own "/" stays a separator: id "a/b" with "/role" gives
  // "/api/users/a%2Fb/role".
  path += suffix;
  return path;
}

}  // namespace

void encode_device_batch(const std::vector<records::Device>& devices, std::string& out) {
  json::encode(out, devices);
}

void encode_facility_batch(const std::vector<records::Facility>& facilities, std::string& out) {
  json::encode(out, facilities);
}

std::string role_path(std::string_view id) {
  return with_segment("/api/roles/", id, "");
}

std::string user_path(std::string_view id) {
  return with_segment("/api/users/", id, "");
}

std::string user_role_path(std::string_view id) {
  return with_segment("/api/users/", id, "/role");
}

}  // namespace zun::client::rest
