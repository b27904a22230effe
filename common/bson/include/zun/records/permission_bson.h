// The BSON form of the permission catalogue, as stored role documents hold it: the list
// of permissions an array of key texts. Kept apart from the catalogue itself, so that
// only the code that talks to the database needs libbson.
#pragma once

#include <bson/bson.h>

#include <span>
#include <vector>

#include "zun/error.h"
#include "zun/records/bson_codec.h"
#include "zun/records/permission.h"

namespace zun::records {

// A BSON array (a document keyed "0", "1", ...) of the key texts in list order.
BsonDoc encode_permissions_bson(std::span<const Permission> permissions);

// Reads one stored element: a key text (a generic binary holding UTF-8 counts as text).
Result<Permission> decode_permission_bson(const bson_iter_t& element);
Result<Permission> decode_permission_bson(const bson_value_t& element);

// Reads a stored `permissions` value: an array whose elements are key texts (a generic
// binary holding UTF-8 counts as text). Order and repeats are kept; the first bad
// element fails the list. A value that is not an array fails as "a sequence".
Result<std::vector<Permission>> decode_permission_list_bson(const bson_iter_t& value);
Result<std::vector<Permission>> decode_permission_list_bson(const bson_value_t& value);

}  // namespace zun::records
