/*
 * Turns each operation of the admin store into BSON filters, documents and updates sent through
 * the one MongoDatabase the store owns. Lookups hand the found bytes to the decoders of
 * stored_docs, so a document that breaks their rules comes back as an error, while a lookup with
 * no match succeeds with none. Changes to a role's permissions or a user's role go through
 * set_with_stamp and by_id, so `updated_at` moves in the same update as the value.
 */
#include "database/mongo_admin_store.h"

#include <utility>

#include "database/date_normalize.h"
#include "database/password.h"
#include "database/stored_docs.h"
#include "zun/records/permission_bson.h"

namespace zun::database {

namespace {

// Both lengths are passed, so the views need no terminating NUL. They must fit an int, since
// libbson takes a negative length as a request to measure up to a NUL.
void append_text(bson_t& doc, std::string_view key, std::string_view text) {
  bson_append_utf8(&doc, key.data(), static_cast<int>(key.size()), text.data(),
                   static_cast<int>(text.size()));
}

// {$set: {<key>: <value>, updated_at: <stamp>}}, the value appended by `put`.
template <class Put>
BsonDoc set_with_stamp(Put put, std::string_view stamp) {
  BsonDoc update;
  bson_t set;
  // `set` writes into the buffer of `update`, so nothing else may be appended to `update` until
  // the end call closes the child.
  BSON_APPEND_DOCUMENT_BEGIN(update.get(), "$set", &set);
  put(set);
  append_text(set, "updated_at", stamp);
  bson_append_document_end(update.get(), &set);
  return update;
}

// Matches the server's own `id` key, not the database's `_id`.
BsonDoc by_id(std::string_view id) {
  BsonDoc filter;
  append_text(*filter.get(), "id", id);
  return filter;
}

Result<std::unique_ptr<AdminStore>> connect_store(std::string_view uri, std::string_view database) {
  auto db = connect_database(uri, database);
  if (!db) return std::unexpected(std::move(db.error()));
  return std::make_unique<MongoAdminStore>(std::move(*db));
}

}  // namespace

MongoAdminStore::MongoAdminStore(MongoDatabase db) : db_(std::move(db)) {}

Result<uint64_t> MongoAdminStore::normalize_dates(
    std::string_view collection, const std::function<void(const KeptDate&)>& kept) {
  return normalize_collection_dates(db_, collection, kept);
}

// Both keys must match, so a role of the same name without a true `is_system` is not found.
Result<std::optional<records::Role>> MongoAdminStore::find_system_role(std::string_view name) {
  BsonDoc filter;
  append_text(*filter.get(), "name", name);
  BSON_APPEND_BOOL(filter.get(), "is_system", true);
  auto found = db_.collection("roles").find_one(*filter.get());
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) return std::nullopt;
  auto role = decode_role_bson((*found)->bytes());
  if (!role) return std::unexpected(std::move(role.error()));
  return std::optional<records::Role>(std::move(*role));
}

Status MongoAdminStore::insert_role(const records::Role& role) {
  BsonDoc doc;
  encode_role_bson(role, *doc.get());
  return db_.collection("roles").insert_one(*doc.get());
}

Status MongoAdminStore::set_role_permissions(std::string_view role_id,
                                             std::span<const records::Permission> permissions,
                                             std::string_view stamp) {
  const BsonDoc list = records::encode_permissions_bson(permissions);
  BsonDoc update = set_with_stamp(
      [&](bson_t& set) { BSON_APPEND_ARRAY(&set, "permissions", list.get()); }, stamp);
  // The filter is a temporary that lives until the end of this statement, which covers the call.
  // The stored list is replaced as a whole, not merged.
  return db_.collection("roles").update_one(*by_id(role_id).get(), *update.get());
}

Result<std::optional<std::string>> MongoAdminStore::find_user_id(std::string_view username) {
  BsonDoc filter;
  append_text(*filter.get(), "username", username);
  auto found = db_.collection("users").find_one(*filter.get());
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) return std::nullopt;
  auto user = decode_user_doc_bson((*found)->bytes());
  if (!user) return std::unexpected(std::move(user.error()));
  return std::optional<std::string>(std::move(user->id));
}

// Writes no `role_id`; set_user_role sets that key. Both date keys take the same stamp.
Status MongoAdminStore::insert_user(const NewUser& user) {
  BsonDoc doc;
  append_text(*doc.get(), "id", user.id);
  append_text(*doc.get(), "username", user.username);
  append_text(*doc.get(), "password_hash", user.password_hash);
  BSON_APPEND_NULL(doc.get(), "display_name");
  append_text(*doc.get(), "created_at", user.stamp);
  append_text(*doc.get(), "updated_at", user.stamp);
  return db_.collection("users").insert_one(*doc.get());
}

Status MongoAdminStore::set_user_role(std::string_view user_id, std::string_view role_id,
                                      std::string_view stamp) {
  BsonDoc update =
      set_with_stamp([&](bson_t& set) { append_text(set, "role_id", role_id); }, stamp);
  return db_.collection("users").update_one(*by_id(user_id).get(), *update.get());
}

const DatabaseModule& database_module() {
  // Static, so the returned reference stays valid after the call.
  static constexpr DatabaseModule kModule{.connect = connect_store, .hash_password = hash_password};
  return kModule;
}

}  // namespace zun::database
