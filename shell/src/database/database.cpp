#include "database/database.h"

#include <sys/mman.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

#include "zun/secrets.h"

namespace zun::database {

namespace detail {

struct ClientCore {
  mongoc_client_t* client = nullptr;
  std::string uri;  // kept only to mask its password in the driver's messages
  ~ClientCore() {
    if (client) mongoc_client_destroy(client);
  }
};

}  // namespace detail

namespace {

// The driver, initialised as soon as it is loaded, publishes its counters as a shared
// memory file named after the process id and removes it only on an orderly exit. A shell
// ended by Ctrl-C at a menu, or killed, would leave it in /dev/shm for good, where it
// holds memory and trips the driver of a later process with the same id (the shell
// clears such a leftover before it opens the database module, but other programs do
// not). Nothing reads the counters, so the name goes at once; the mapping stays valid for
// the driver.
[[maybe_unused]] const bool kCountersNameReleased = [] {
  const std::string name = "/mongoc-" + std::to_string(::getpid());
  ::shm_unlink(name.c_str());
  return true;
}();

// The driver is set up once per process and torn down at exit, after the last client.
// Its own log handler would print warnings to the terminal behind the shell's back.
void ensure_driver() {
  struct Driver {
    Driver() {
      mongoc_init();
      mongoc_log_set_handler(nullptr, nullptr);
    }
    ~Driver() { mongoc_cleanup(); }
  };
  static Driver driver;
}

Error driver_error(const bson_error_t& error, std::string_view uri) {
  return Error(mask_password_in(error.message, uri));
}

std::unexpected<Error> failed(const bson_error_t& error, const detail::ClientCore& core) {
  return std::unexpected(driver_error(error, core.uri));
}

}  // namespace

MongoCursor::MongoCursor(std::shared_ptr<detail::ClientCore> core, mongoc_cursor_t* cursor)
    : core_(std::move(core)), cursor_(cursor) {}

MongoCursor::MongoCursor(MongoCursor&& other) noexcept
    : core_(std::move(other.core_)), cursor_(std::exchange(other.cursor_, nullptr)) {}

MongoCursor& MongoCursor::operator=(MongoCursor&& other) noexcept {
  if (this != &other) {
    if (cursor_) mongoc_cursor_destroy(cursor_);
    cursor_ = std::exchange(other.cursor_, nullptr);
    core_ = std::move(other.core_);
  }
  return *this;
}

MongoCursor::~MongoCursor() {
  if (cursor_) mongoc_cursor_destroy(cursor_);
}

Result<std::optional<BsonDoc>> MongoCursor::next() {
  if (!cursor_) return std::nullopt;
  const bson_t* doc = nullptr;
  if (mongoc_cursor_next(cursor_, &doc)) {
    BsonDoc copy = BsonDoc::copy_of(doc);
    if (!copy) return fail("malformed document from the server");
    return std::optional<BsonDoc>(std::move(copy));
  }
  bson_error_t error;
  if (mongoc_cursor_error(cursor_, &error)) return failed(error, *core_);
  return std::nullopt;
}

MongoCollection::MongoCollection(std::shared_ptr<detail::ClientCore> core,
                                 mongoc_collection_t* coll)
    : core_(std::move(core)), coll_(coll) {}

MongoCollection::MongoCollection(MongoCollection&& other) noexcept
    : core_(std::move(other.core_)), coll_(std::exchange(other.coll_, nullptr)) {}

MongoCollection& MongoCollection::operator=(MongoCollection&& other) noexcept {
  if (this != &other) {
    if (coll_) mongoc_collection_destroy(coll_);
    coll_ = std::exchange(other.coll_, nullptr);
    core_ = std::move(other.core_);
  }
  return *this;
}

MongoCollection::~MongoCollection() {
  if (coll_) mongoc_collection_destroy(coll_);
}

MongoCursor MongoCollection::find_all() {
  BsonDoc filter;
  return MongoCursor(core_,
                     mongoc_collection_find_with_opts(coll_, filter.get(), nullptr, nullptr));
}

Result<std::optional<BsonDoc>> MongoCollection::find_one(const bson_t& filter) {
  BsonDoc opts;
  BSON_APPEND_INT64(opts.get(), "limit", 1);
  BSON_APPEND_BOOL(opts.get(), "singleBatch", true);
  MongoCursor cursor(core_, mongoc_collection_find_with_opts(coll_, &filter, opts.get(), nullptr));
  return cursor.next();
}

Status MongoCollection::insert_one(const bson_t& doc) {
  bson_error_t error;
  if (!mongoc_collection_insert_one(coll_, &doc, nullptr, nullptr, &error))
    return failed(error, *core_);
  return {};
}

Status MongoCollection::update_one(const bson_t& filter, const bson_t& update) {
  bson_error_t error;
  if (!mongoc_collection_update_one(coll_, &filter, &update, nullptr, nullptr, &error))
    return failed(error, *core_);
  return {};
}

Status MongoCollection::replace_one(const bson_t& filter, const bson_t& doc) {
  bson_error_t error;
  if (!mongoc_collection_replace_one(coll_, &filter, &doc, nullptr, nullptr, &error))
    return failed(error, *core_);
  return {};
}

MongoDatabase::MongoDatabase(std::shared_ptr<detail::ClientCore> core, std::string name)
    : core_(std::move(core)), name_(std::move(name)) {}

MongoDatabase::MongoDatabase(MongoDatabase&&) noexcept = default;
MongoDatabase& MongoDatabase::operator=(MongoDatabase&&) noexcept = default;
MongoDatabase::~MongoDatabase() = default;

MongoCollection MongoDatabase::collection(std::string_view name) {
  const std::string coll(name);
  return MongoCollection(core_,
                         mongoc_client_get_collection(core_->client, name_.c_str(), coll.c_str()));
}

Result<MongoDatabase> connect_database(std::string_view uri, std::string_view database) {
  // The driver ends the user information at its first "@" and would look the rest of
  // the password up as a host name, so such a string never reaches it.
  if (secrets::has_unescaped_at(uri, secrets::AddressKind::kConnectionString))
    return fail(
        "Invalid URI: unescaped \"@\" in the user name or password. Percent-encode it as %40");
  ensure_driver();
  const std::string uri_text(uri);
  bson_error_t error;
  mongoc_uri_t* parsed = mongoc_uri_new_with_error(uri_text.c_str(), &error);
  if (!parsed) return std::unexpected(driver_error(error, uri));
  auto core = std::make_shared<detail::ClientCore>();
  core->uri = uri_text;
  core->client = mongoc_client_new_from_uri_with_error(parsed, &error);
  mongoc_uri_destroy(parsed);
  if (!core->client) return std::unexpected(driver_error(error, uri));
  // Version 2 tells server errors apart from client errors in the error domains.
  mongoc_client_set_error_api(core->client, MONGOC_ERROR_API_VERSION_2);
  return MongoDatabase(std::move(core), std::string(database));
}

std::string mask_connection_string(std::string_view uri) {
  return secrets::mask_address(uri, secrets::AddressKind::kConnectionString);
}

std::string mask_password_in(std::string_view text, std::string_view uri) {
  return secrets::mask_password_in(text, uri, secrets::AddressKind::kConnectionString);
}

}  // namespace zun::database
