// The user and role documents of the server's database in the BSON form that the
// server itself reads and writes: the role document read and written whole as a `Role`,
// and the two keys of a user document that bootstrap-admin needs. The readers walk the
// stored bytes in their own key order, duplicates included, so a record key given twice
// is refused; keys that name no field (`_id` among them) are skipped whatever their
// kind. Stored date-times are RFC 3339 texts, ending in "Z"
// or in "+00:00" depending on the writer; both read back as the same instant.
#pragma once

#include <bson/bson.h>

#include <span>
#include <string>
#include <string_view>

#include "zun/error.h"
#include "zun/records/auth.h"
#include "zun/records/permission.h"

namespace zun::database {

// What the shell reads of a stored user.
struct UserDoc {
  std::string id;  // the server's own identifier, not the database's `_id`
  std::string username;
  bool operator==(const UserDoc&) const = default;
};

// Each reader takes the bytes of one whole document and fails at the first problem, with
// the message that names it ("duplicate field `name`", "missing field `id`", "invalid
// type: map, expected a sequence", "unknown permission: x", the date-time reader's
// reason, ...).
Result<records::Role> decode_role_bson(std::string_view bytes);
Result<UserDoc> decode_user_doc_bson(std::string_view bytes);

// Appends the seven keys of a role document to `out`, in the order id, name, description
// (left out when there is none), permissions, is_system, created_at, updated_at; the
// date-times as RFC 3339 texts ending in "Z".
void encode_role_bson(const records::Role& role, bson_t& out);

// Appends the `permissions` key to `doc`: an array of the key texts in list order.
void encode_permissions_role_bson(std::span<const records::Permission> permissions, bson_t& doc);

}  // namespace zun::database
