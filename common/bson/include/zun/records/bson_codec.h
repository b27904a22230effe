// Shared helpers of the BSON readers and writers of stored documents: an owner for a
// libbson document, the description of a stored value that a reader did not expect
// (the words of the "invalid type: <found>, expected <what>" messages), and the
// reading of a text value, which the stored documents may also hold as a generic
// binary of UTF-8 bytes.
#pragma once

#include <bson/bson.h>

#include <string>
#include <string_view>

#include "zun/error.h"

namespace zun::records {

// Owns one bson_t; a moved-from document is empty and owns nothing.
class BsonDoc {
 public:
  BsonDoc() : doc_(bson_new()) {}
  // Takes ownership of a document from bson_new() or a driver call that hands one over.
  explicit BsonDoc(bson_t* doc) : doc_(doc) {}
  BsonDoc(const BsonDoc&) = delete;
  BsonDoc& operator=(const BsonDoc&) = delete;
  BsonDoc(BsonDoc&& other) noexcept : doc_(other.doc_) { other.doc_ = nullptr; }
  BsonDoc& operator=(BsonDoc&& other) noexcept;
  ~BsonDoc();

  // Copies the bytes of a document; null when they are not a well-formed document.
  static BsonDoc copy_of(const bson_t* doc) { return BsonDoc(doc ? bson_copy(doc) : nullptr); }

  bson_t* get() { return doc_; }
  const bson_t* get() const { return doc_; }
  explicit operator bool() const { return doc_ != nullptr; }
  std::string_view bytes() const;

 private:
  bson_t* doc_;
};

// How a reader names a stored value it cannot take: "map", "sequence", "unit value",
// "boolean `true`", "integer `7`", "floating point `1.5`", "string \"x\"", "byte array".
std::string describe_bson_value(const bson_value_t& value);

// "invalid type: <found>, expected <expected>".
Error bson_invalid_type(const bson_value_t& value, std::string_view expected);

// The text of a string, or of a generic binary holding valid UTF-8. Another kind fails
// with the invalid-type message naming `expected`; a generic binary that is not UTF-8
// fails with "invalid value: byte array, expected <expected>". The view borrows `value`.
Result<std::string_view> read_bson_text(const bson_value_t& value,
                                        std::string_view expected = "a string");

}  // namespace zun::records
