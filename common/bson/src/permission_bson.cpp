/*
 * Converts permissions to and from BSON, where a list is an array of text keys. Both list decoders
 * check for an array, set up an iterator over its elements and hand it to one shared loop, which
 * decodes each element through the single-permission decoder. Failures come back as error values,
 * and one bad element fails the whole list.
 */
#include "zun/records/permission_bson.h"

#include <string>

namespace zun::records {

namespace {

// Expects an iterator not yet advanced, since the loop's first step moves to element 0. Order and
// duplicates are kept, and an empty array gives an empty list.
Result<std::vector<Permission>> decode_array(bson_iter_t& elements) {
  std::vector<Permission> list;
  while (bson_iter_next(&elements)) {
    auto permission = decode_permission_bson(*bson_iter_value(&elements));
    if (!permission) return std::unexpected(std::move(permission.error()));
    list.push_back(*permission);
  }
  // bson_iter_next also stops at a malformed element, leaving its offset behind (never
  // 0, where the length stands); taking that for the end would cut the list short.
  if (elements.err_off != 0) return std::unexpected(Error("corrupt BSON array"));
  return list;
}

Error not_an_array(const bson_value_t& value) {
  return bson_invalid_type(value, "a sequence");
}

}  // namespace

BsonDoc encode_permissions_bson(std::span<const Permission> permissions) {
  BsonDoc array;
  std::size_t index = 0;
  for (Permission p : permissions) {
    // BSON arrays are documents keyed by decimal position, so three permissions get the keys "0",
    // "1" and "2".
    const std::string name = std::to_string(index++);
    const std::string_view key = permission_key(p);
    bson_append_utf8(array.get(), name.c_str(), static_cast<int>(name.size()), key.data(),
                     static_cast<int>(key.size()));
  }
  return array;
}

Result<Permission> decode_permission_bson(const bson_value_t& element) {
  auto text = read_bson_text(element);
  if (!text) return std::unexpected(std::move(text.error()));
  auto permission = parse_permission(*text);
  if (!permission) return std::unexpected(unknown_permission_error(permission.error().text));
  return *permission;
}

Result<Permission> decode_permission_bson(const bson_iter_t& element) {
  bson_iter_t copy = element;  // bson_iter_value fills the iterator's own value
  return decode_permission_bson(*bson_iter_value(&copy));
}

Result<std::vector<Permission>> decode_permission_list_bson(const bson_iter_t& value) {
  bson_iter_t copy = value;
  if (!BSON_ITER_HOLDS_ARRAY(&copy)) return std::unexpected(not_an_array(*bson_iter_value(&copy)));
  bson_iter_t elements;
  if (!bson_iter_recurse(&copy, &elements)) return std::unexpected(Error("corrupt BSON array"));
  return decode_array(elements);
}

Result<std::vector<Permission>> decode_permission_list_bson(const bson_value_t& value) {
  if (value.value_type != BSON_TYPE_ARRAY) return std::unexpected(not_an_array(value));
  bson_t array;
  bson_iter_t elements;
  // The static document borrows the value's bytes without copying, so they must outlive the loop;
  // a length disagreeing with the document's own header fails here.
  if (!bson_init_static(&array, value.value.v_doc.data, value.value.v_doc.data_len) ||
      !bson_iter_init(&elements, &array))
    return std::unexpected(Error("corrupt BSON array"));
  return decode_array(elements);
}

}  // namespace zun::records
