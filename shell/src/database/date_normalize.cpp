/*
 * Turns the date-times of a collection's documents into RFC 3339 text. Each document from the
 * cursor is rebuilt in memory, and the copy replaces the stored one by `_id` only if a date was
 * converted. Dates that have no text stay as they are and are reported through the callback. A
 * later run passes over converted fields, since they are no longer date-times.
 */
#include "database/date_normalize.h"

#include <chrono>
#include <cstdio>

namespace zun::database {

namespace {

// 0000-01-01T00:00:00Z and 10000-01-01T00:00:00Z in milliseconds since the epoch.
constexpr int64_t kFirstWritableMillis = -62167219200000;
// Exclusive: the last value accepted is 9999-12-31T23:59:59.999Z, so the year fits four digits.
constexpr int64_t kEndWritableMillis = 253402300800000;

bool is_time_key(std::string_view key) {
  return key == "created_at" || key == "updated_at";
}

// How a warning names the document: the `_id` in its usual short forms, or its
// extended JSON for the other kinds.
std::string id_text(const bson_t& doc) {
  bson_iter_t it;
  if (!bson_iter_init_find(&it, &doc, "_id")) return "без _id";
  switch (bson_iter_type(&it)) {
    case BSON_TYPE_OID: {
      // 24 hex digits and the terminating NUL.
      char hex[25];
      bson_oid_to_string(bson_iter_oid(&it), hex);
      return std::string("_id ") + hex;
    }
    case BSON_TYPE_UTF8: {
      uint32_t len = 0;
      const char* text = bson_iter_utf8(&it, &len);
      return "_id \"" + std::string(text, len) + "\"";
    }
    default: {
      // The JSON writer takes whole documents, so the value is wrapped in one of its own.
      bson_t one = BSON_INITIALIZER;
      bson_append_iter(&one, "_id", 3, &it);
      char* json = bson_as_relaxed_extended_json(&one, nullptr);
      std::string out = json ? json : "_id ?";
      bson_free(json);
      bson_destroy(&one);
      return out;
    }
  }
}

}  // namespace

std::optional<std::string> bson_date_text(int64_t millis) {
  if (millis < kFirstWritableMillis || millis >= kEndWritableMillis) return std::nullopt;
  using namespace std::chrono;
  const sys_time<milliseconds> when{milliseconds{millis}};
  // Rounding down keeps the time of day non-negative before 1970: -1 ms falls on 1969-12-31 and
  // leaves 23:59:59.999.
  const sys_days day = floor<days>(when);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> time{when - day};
  char buf[40];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", int(ymd.year()),
                        unsigned(ymd.month()), unsigned(ymd.day()), int(time.hours().count()),
                        int(time.minutes().count()), int(time.seconds().count()));
  std::string text(buf, static_cast<std::size_t>(n));
  // Trailing zeros are dropped: 120 ms gives ".12", 5 ms gives ".005". A zero fraction is left
  // out, so the trimming loop stops at a non-zero digit.
  if (const auto ms = time.subseconds().count(); ms != 0) {
    char frac[8];
    std::snprintf(frac, sizeof frac, ".%03d", int(ms));
    std::string_view digits(frac);
    while (digits.back() == '0') digits.remove_suffix(1);
    text += digits;
  }
  text += 'Z';
  return text;
}

// Copies the fields in their order; only top-level dates are converted, nested documents are
// copied whole.
DateRewrite rewrite_document_dates(const bson_t& doc) {
  DateRewrite result;
  BsonDoc out;
  bool rewrote = false;
  bson_iter_t it;
  if (!bson_iter_init(&it, &doc)) return result;
  while (bson_iter_next(&it)) {
    const std::string_view key(bson_iter_key(&it), bson_iter_key_len(&it));
    if (is_time_key(key) && BSON_ITER_HOLDS_DATE_TIME(&it)) {
      if (auto text = bson_date_text(bson_iter_date_time(&it))) {
        bson_append_utf8(out.get(), key.data(), static_cast<int>(key.size()), text->data(),
                         static_cast<int>(text->size()));
        rewrote = true;
        continue;
      }
      // Replacing a value that has no text by an empty one would lose the stored time.
      result.kept.emplace_back(key);
    }
    // A date without a text also gets here and is copied unchanged.
    bson_append_iter(out.get(), key.data(), static_cast<int>(key.size()), &it);
  }
  // Left empty when nothing was converted, which spares the caller a write.
  if (rewrote) result.changed = std::move(out);
  return result;
}

Result<uint64_t> normalize_collection_dates(MongoDatabase& db, std::string_view collection,
                                            const std::function<void(const KeptDate&)>& kept) {
  MongoCollection coll = db.collection(collection);
  MongoCursor cursor = coll.find_all();
  uint64_t count = 0;
  for (;;) {
    auto next = cursor.next();
    if (!next) return std::unexpected(next.error());
    if (!*next) break;
    const BsonDoc& doc = **next;
    DateRewrite rewrite = rewrite_document_dates(*doc.get());
    // Reported even when the document itself is not rewritten.
    for (std::string& key : rewrite.kept) kept(KeptDate{std::move(key), id_text(*doc.get())});
    if (!rewrite.changed) continue;
    bson_iter_t id;
    // Without an `_id` there is no filter to replace by, so the document is skipped and not
    // counted.
    if (!bson_iter_init_find(&id, doc.get(), "_id")) continue;
    BsonDoc filter;
    bson_append_iter(filter.get(), "_id", 3, &id);
    if (auto replaced = coll.replace_one(*filter.get(), *rewrite.changed->get()); !replaced)
      return std::unexpected(replaced.error());
    ++count;
  }
  return count;
}

}  // namespace zun::database
