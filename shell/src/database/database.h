// The server's MongoDB database as bootstrap-admin uses it: connecting by connection
// string, and the few collection operations it needs (find all through a cursor, find
// one, insert one, update one with $set, replace one by _id), as small owners over the
// MongoDB C driver. Failures are values holding the driver's own message. A connection
// string may carry a password, so anything that shows it (or a driver message that may
// quote it) goes through the masking helpers first.
#pragma once

#include <mongoc/mongoc.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zun/error.h"
#include "zun/records/bson_codec.h"
#include "zun/secrets.h"

namespace zun::database {

using records::BsonDoc;

namespace detail {
struct ClientCore;  // the driver's client and the connection string, shared by all handles
}

// Walks the documents of a find, fetching later batches as it goes.
class MongoCursor {
 public:
  MongoCursor(MongoCursor&&) noexcept;
  MongoCursor& operator=(MongoCursor&&) noexcept;
  ~MongoCursor();

  // The next document (a copy, owned by the caller), none when the walk is over, or the
  // error of the find or of a later batch.
  Result<std::optional<BsonDoc>> next();

 private:
  friend class MongoCollection;
  MongoCursor(std::shared_ptr<detail::ClientCore> core, mongoc_cursor_t* cursor);
  std::shared_ptr<detail::ClientCore> core_;
  mongoc_cursor_t* cursor_;
};

// One collection. Every operation is a single blocking round trip with the driver's
// default options.
class MongoCollection {
 public:
  MongoCollection(MongoCollection&&) noexcept;
  MongoCollection& operator=(MongoCollection&&) noexcept;
  ~MongoCollection();

  // Every document, in the server's natural order.
  MongoCursor find_all();
  // The first document matching `filter`, or none.
  Result<std::optional<BsonDoc>> find_one(const bson_t& filter);
  // `doc` whole; a document without `_id` is given one.
  Status insert_one(const bson_t& doc);
  // `update` is an operator document such as {$set: {...}}; no upsert. Success does not
  // depend on a document having matched.
  Status update_one(const bson_t& filter, const bson_t& update);
  // Replaces the first document matching `filter` (in practice {_id: ...}) by `doc`
  // whole; no upsert.
  Status replace_one(const bson_t& filter, const bson_t& doc);

 private:
  friend class MongoDatabase;
  MongoCollection(std::shared_ptr<detail::ClientCore> core, mongoc_collection_t* coll);
  std::shared_ptr<detail::ClientCore> core_;
  mongoc_collection_t* coll_;
};

class MongoDatabase {
 public:
  MongoDatabase(MongoDatabase&&) noexcept;
  MongoDatabase& operator=(MongoDatabase&&) noexcept;
  ~MongoDatabase();

  const std::string& name() const { return name_; }
  MongoCollection collection(std::string_view name);

 private:
  friend Result<MongoDatabase> connect_database(std::string_view uri, std::string_view database);
  MongoDatabase(std::shared_ptr<detail::ClientCore> core, std::string name);
  std::shared_ptr<detail::ClientCore> core_;
  std::string name_;
};

// Parses the connection string (DNS seed-list look-ups included) and makes a client for
// it. A string whose user information holds an unescaped "@" is refused first. No command reaches
// the server yet: an unreachable server shows up at the first operation. The handles keep the
// client alive, so none can outlive it.
Result<MongoDatabase> connect_database(std::string_view uri, std::string_view database);

// What replaces a password on screen: fixed, so it tells neither characters nor length.
inline constexpr std::string_view kPasswordMask = secrets::kMask;

// The connection string with the password of its user information replaced by the mask;
// a string without a password comes back unchanged.
std::string mask_connection_string(std::string_view uri);

// `text` with the password of `uri` masked wherever the driver may quote it (see
// secrets::mask_password_in).
std::string mask_password_in(std::string_view text, std::string_view uri);

}  // namespace zun::database
