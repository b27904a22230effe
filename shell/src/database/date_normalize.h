// Rewrites the stored date-times of a collection of the server's database: every
// `created_at` and `updated_at` held as a BSON date-time becomes RFC 3339 text, the only
// form in which the stored-document readers take them. Older writers stored BSON
// date-times, so bootstrap-admin runs this over `users` and `roles` before it reads
// anything. Every other key, and the order of the keys, is carried through untouched;
// a document with nothing to rewrite is not written.
#pragma once

#include <bson/bson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/admin_store.h"
#include "database/database.h"
#include "zun/error.h"

namespace zun::database {

// The text of a BSON date-time (milliseconds since the Unix epoch) in UTC: the seconds,
// then a point and the milliseconds without trailing zeros only when they are not zero,
// then "Z" ("2024-03-05T07:08:09.25Z"). None for a year outside 0000..9999, which has no
// four-digit form.
std::optional<std::string> bson_date_text(int64_t millis);

// The rewrite of one document.
struct DateRewrite {
  std::optional<BsonDoc> changed;  // the whole document with its date-times as text; none
                                   // when nothing was rewritten
  std::vector<std::string> kept;   // keys whose date-time has no text and stays as it is
};

DateRewrite rewrite_document_dates(const bson_t& doc);

// Walks the whole collection and replaces, by `_id`, each document that has a date-time
// to rewrite; a document without `_id` is skipped. Tells `kept` of every date-time that
// it had to leave as it is. Returns the count of replaced documents, or the first error
// of the walk or of a replacement (the documents replaced before it stay so).
Result<uint64_t> normalize_collection_dates(MongoDatabase& db, std::string_view collection,
                                            const std::function<void(const KeptDate&)>& kept);

}  // namespace zun::database
