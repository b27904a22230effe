#include "client/rest_api.h"

namespace zun::client::rest {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string with_segment(std::string_view prefix, std::string_view id, std::string_view suffix) {
  std::string path(prefix);
  append_path_segment(id, path);
  path += suffix;
  return path;
}

}  // namespace

void append_path_segment(std::string_view segment, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const bool dot_segment = segment == "." || segment == "..";
  for (const char ch : segment) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c) && !dot_segment) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
}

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
