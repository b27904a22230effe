// Drives the MongoDB layer from end-to-end tests: connects to the connection string and
// database of its arguments, then runs one operation per line of standard input,
// fields separated by tabs, documents in extended JSON:
//   find-all <coll> | find-one <coll> <filter> | insert <coll> <doc>
//   update <coll> <filter> <update> | replace <coll> <filter> <doc> | normalize <coll>
// and answers each with "doc <canonical extended JSON>" lines, "end", "none", "ok" or
// "error <message>" ("count <n>" after the lines that a normalize prints itself). A failed
// connection prints "connect-error <message>" and exits 2.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bootstrap/bootstrap_admin.h"
#include "database/database.h"
#include "database/mongo_admin_store.h"

namespace {

using zun::database::BsonDoc;

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void say_doc(const BsonDoc& doc) {
  char* json = bson_as_canonical_extended_json(doc.get(), nullptr);
  say(std::string("doc ") + (json ? json : "?"));
  bson_free(json);
}

BsonDoc parse_json(const std::string& text) {
  bson_error_t error;
  bson_t* doc = bson_new_from_json(reinterpret_cast<const uint8_t*>(text.data()),
                                   static_cast<ssize_t>(text.size()), &error);
  if (!doc) say(std::string("error bad JSON: ") + error.message);
  return BsonDoc(doc);
}

void say_status(const zun::Status& status) {
  say(status ? std::string("ok") : "error " + status.error().message);
}

void run(zun::database::MongoAdminStore& store, const std::vector<std::string>& f) {
  if (f.size() < 2) return say("error need an operation and a collection");
  const std::string& op = f[0];
  if (op == "normalize") {
    auto count = zun::bootstrap::normalize_collection_dates(store, f[1]);
    return say(count ? "count " + std::to_string(*count) : "error " + count.error().message);
  }
  auto coll = store.database().collection(f[1]);
  const std::size_t docs = op == "find-all" ? 0 : (op == "update" || op == "replace") ? 2 : 1;
  if (f.size() != 2 + docs) return say("error wrong number of fields");
  std::vector<BsonDoc> args;
  for (std::size_t i = 2; i < f.size(); ++i) {
    args.push_back(parse_json(f[i]));
    if (!args.back()) return;
  }
  if (op == "find-all") {
    auto cursor = coll.find_all();
    for (;;) {
      auto doc = cursor.next();
      if (!doc) return say("error " + doc.error().message);
      if (!*doc) return say("end");
      say_doc(**doc);
    }
  }
  if (op == "find-one") {
    auto doc = coll.find_one(*args[0].get());
    if (!doc) return say("error " + doc.error().message);
    return *doc ? say_doc(**doc) : say("none");
  }
  if (op == "insert") return say_status(coll.insert_one(*args[0].get()));
  if (op == "update") return say_status(coll.update_one(*args[0].get(), *args[1].get()));
  if (op == "replace") return say_status(coll.replace_one(*args[0].get(), *args[1].get()));
  say("error unknown operation " + op);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: mongo_driver <connection string> <database>\n", stderr);
    return 64;
  }
  auto db = zun::database::connect_database(argv[1], argv[2]);
  if (!db) {
    say("connect-error " + db.error().message);
    return 2;
  }
  zun::database::MongoAdminStore store(std::move(*db));
  std::string line;
  while (std::getline(std::cin, line)) run(store, split_tabs(line));
  return 0;
}
