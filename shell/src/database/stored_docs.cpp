/*
 * Converts role and user documents between stored BSON bytes and the shell's own structs. A
 * decoder opens the bytes with walk, goes through the elements once in stored order, marks each
 * known key as seen before reading its value, then checks walk_end and last the required keys; the
 * first failure ends it. The encoder appends the same role keys that the decoder looks for, with
 * date-times as text.
 */
#include "database/stored_docs.h"

#include <array>
#include <optional>

#include "zun/datetime.h"
#include "zun/records/bson_codec.h"
#include "zun/records/permission_bson.h"
#include "zun/unicode.h"

namespace zun::database {

using records::Role;
using records::RoleField;

namespace {

constexpr std::string_view kExpectDateTime = "an RFC 3339 formatted date and time string";

std::unexpected<Error> failure(std::string message) {
  return std::unexpected(Error(std::move(message)));
}

std::unexpected<Error> duplicate(std::string_view key) {
  return failure("duplicate field `" + std::string(key) + "`");
}

std::unexpected<Error> missing(std::string_view key) {
  return failure("missing field `" + std::string(key) + "`");
}

// Copies the text out of the stored bytes, so the result does not depend on them.
Result<std::string> read_text(bson_iter_t& it) {
  auto text = records::read_bson_text(*bson_iter_value(&it));
  if (!text) return std::unexpected(text.error());
  return std::string(*text);
}

Result<Instant> read_date_time(bson_iter_t& it) {
  const bson_value_t& value = *bson_iter_value(&it);
  // Bytes that are no text at all are refused as text, before any date-time is looked for.
  const bool generic_binary =
      value.value_type == BSON_TYPE_BINARY && value.value.v_binary.subtype == BSON_SUBTYPE_BINARY;
  auto text = generic_binary ? records::read_bson_text(value)
                             : records::read_bson_text(value, kExpectDateTime);
  if (!text) return std::unexpected(text.error());
  auto instant = parse_rfc3339(*text);
  if (!instant) return failure(instant.error());
  return *instant;
}

// Starts a walk over the stored bytes; libbson checks the outer length and the end byte.
Result<bson_iter_t> walk(std::string_view bytes, bson_t& doc) {
  // Nothing is copied: `doc` and the iterator point into `bytes`, so the caller must keep the
  // bytes for the whole walk. The iterator starts before the first element, so bson_iter_next must
  // succeed before a key or value is read.
  bson_iter_t it;
  if (!bson_init_static(&doc, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) ||
      !bson_iter_init(&it, &doc))
    return failure("corrupt BSON document");
  return it;
}

// bson_iter_next stops both at the end and at a malformed element; only the second
// leaves the offset of the bad element behind (never 0, where the length stands).
Status walk_end(const bson_iter_t& it) {
  if (it.err_off != 0) return failure("corrupt BSON document");
  return {};
}

Status read_role_field(RoleField field, bson_iter_t& it, Role& role) {
  switch (field) {
    case RoleField::id:
    case RoleField::name: {
      auto text = read_text(it);
      if (!text) return std::unexpected(text.error());
      (field == RoleField::id ? role.id : role.name) = std::move(*text);
      return {};
    }
    case RoleField::description: {
      // A null counts as no description, the same as an absent key. encode_role_bson leaves the
      // key out in that case, so a null is not written back.
      if (BSON_ITER_HOLDS_NULL(&it)) {
        role.description.reset();
        return {};
      }
      auto text = read_text(it);
      if (!text) return std::unexpected(text.error());
      role.description = std::move(*text);
      return {};
    }
    case RoleField::permissions: {
      auto list = records::decode_permission_list_bson(it);
      if (!list) return std::unexpected(list.error());
      role.permissions = std::move(*list);
      return {};
    }
    case RoleField::is_system:
      // bson_iter_bool gives false for a value of another type, so without this check a number 1
      // would quietly read as false.
      if (!BSON_ITER_HOLDS_BOOL(&it))
        return std::unexpected(records::bson_invalid_type(*bson_iter_value(&it), "a boolean"));
      role.is_system = bson_iter_bool(&it);
      return {};
    case RoleField::created_at:
    case RoleField::updated_at: {
      auto when = read_date_time(it);
      if (!when) return std::unexpected(when.error());
      (field == RoleField::created_at ? role.created_at : role.updated_at) = *when;
      return {};
    }
  }
  return {};
}

void append_text(bson_t& doc, std::string_view key, std::string_view text) {
  bson_append_utf8(&doc, key.data(), static_cast<int>(key.size()), text.data(),
                   static_cast<int>(text.size()));
}

}  // namespace

Result<Role> decode_role_bson(std::string_view bytes) {
  bson_t doc;
  auto it = walk(bytes, doc);
  if (!it) return std::unexpected(it.error());
  Role role;
  // One flag for each role key, indexed by the value of RoleField, which must keep the order of
  // kRoleKeys. With `name` stored twice, the second one finds its flag set and the read fails with
  // "duplicate field `name`".
  std::array<bool, records::kRoleKeys.size()> seen{};
  while (bson_iter_next(&*it)) {
    const std::string_view key(bson_iter_key(&*it), bson_iter_key_len(&*it));
    const auto field = records::match_role_field(key);
    if (!field) continue;
    bool& was_seen = seen[static_cast<std::size_t>(*field)];
    if (was_seen) return duplicate(key);
    was_seen = true;
    if (auto read = read_role_field(*field, *it, role); !read) return std::unexpected(read.error());
  }
  // Must come before the check for missing keys: a malformed element also ends the loop, and the
  // keys after it would otherwise be reported as missing.
  if (auto end = walk_end(*it); !end) return std::unexpected(end.error());
  // description, permissions and is_system may be absent and then keep the defaults of Role. The
  // keys are tested in this order, so a document without `name` and `created_at` is reported for
  // `name`.
  for (RoleField required :
       {RoleField::id, RoleField::name, RoleField::created_at, RoleField::updated_at})
    if (!seen[static_cast<std::size_t>(required)])
      return missing(records::kRoleKeys[static_cast<std::size_t>(required)]);
  return role;
}

// Looks at `id` and `username` alone; other keys are skipped unread, so the type of their values
// cannot make the read fail.
Result<UserDoc> decode_user_doc_bson(std::string_view bytes) {
  bson_t doc;
  auto it = walk(bytes, doc);
  if (!it) return std::unexpected(it.error());
  UserDoc user;
  bool seen_id = false, seen_username = false;
  while (bson_iter_next(&*it)) {
    const std::string_view key(bson_iter_key(&*it), bson_iter_key_len(&*it));
    const bool is_id = key == "id";
    if (!is_id && key != "username") continue;
    bool& seen = is_id ? seen_id : seen_username;
    if (seen) return duplicate(key);
    seen = true;
    auto text = read_text(*it);
    if (!text) return std::unexpected(text.error());
    (is_id ? user.id : user.username) = std::move(*text);
  }
  if (auto end = walk_end(*it); !end) return std::unexpected(end.error());
  if (!seen_id) return missing("id");
  if (!seen_username) return missing("username");
  return user;
}

// libbson copies the array's bytes into `doc`, so the local array may end with this call.
void encode_permissions_role_bson(std::span<const records::Permission> permissions, bson_t& doc) {
  records::BsonDoc array = records::encode_permissions_bson(permissions);
  BSON_APPEND_ARRAY(&doc, "permissions", array.get());
}

// Appends to whatever `out` already holds, so the caller starts from an empty document.
void encode_role_bson(const Role& role, bson_t& out) {
  append_text(out, "id", role.id);
  append_text(out, "name", role.name);
  if (role.description) append_text(out, "description", *role.description);
  encode_permissions_role_bson(role.permissions, out);
  BSON_APPEND_BOOL(&out, "is_system", role.is_system);
  append_text(out, "created_at", format_rfc3339(role.created_at));
  append_text(out, "updated_at", format_rfc3339(role.updated_at));
}

}  // namespace zun::database
