// Compact JSON output: the pieces every record writer appends to an output buffer.
// No whitespace is ever written; texts are escaped minimally (quotation mark,
// back-slash, control characters) and stay UTF-8 otherwise; floating-point values use
// the shortest text that reads back to the same value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zun::json {

// `text` in double quotes: `"` `\` and U+0000..U+001F escaped (\b \t \n \f \r, else
// \u00xx in lower-case hex); everything else, `/` and U+007F included, unchanged.
void write_string(std::string& out, std::string_view text);
void write_u64(std::string& out, uint64_t v);
void write_i64(std::string& out, int64_t v);
// Shortest round-trip text, always with a point or an exponent (43.0, 76.9512, 1e16,
// 1e-7); `null` when not finite.
void write_f64(std::string& out, double v);
inline void write_bool(std::string& out, bool v) {
  out += v ? "true" : "false";
}
inline void write_null(std::string& out) {
  out += "null";
}

// The shortest round-trip text of a finite value in the form above (no `null`); also
// the <x> of "floating point `<x>`" in type errors.
std::string shortest_f64(double v);
void append_shortest_f64(std::string& out, double v);

}  // namespace zun::json
