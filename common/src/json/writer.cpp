/*
 * Appends JSON text to a string that the caller owns, so nested values can be written one after
 * another into the same buffer. Strings are copied in runs between escaped bytes, and integers go
 * through a small stack buffer. Doubles pass from write_f64, which turns non-finite values into
 * null, to append_shortest_f64, which lays out the digits.
 */
#include "zun/json/writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace zun::json {

namespace {

// 0: unchanged; otherwise the letter after the back-slash ('u' for \u00xx).
constexpr auto kEscape = [] {
  struct Table {
    char v[256] = {};
  } t;
  for (int c = 0; c < 0x20; ++c) t.v[c] = 'u';
  t.v['\b'] = 'b';
  t.v['\t'] = 't';
  t.v['\n'] = 'n';
  t.v['\f'] = 'f';
  t.v['\r'] = 'r';
  t.v['"'] = '"';
  t.v['\\'] = '\\';
  return t;
}();

}  // namespace

void write_string(std::string& out, std::string_view text) {
  out += '"';
  const char* p = text.data();
  const char* end = p + text.size();
  const char* run = p;
  for (; p < end; ++p) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed; they
    // have no escape, so UTF-8 passes through unchanged.
    char e = kEscape.v[static_cast<unsigned char>(*p)];
    if (e == 0) continue;
    out.append(run, p);
    out += '\\';
    out += e;
    if (e == 'u') {
      static constexpr char kHex[] = "0123456789abcdef";
      unsigned char c = static_cast<unsigned char>(*p);
      out += "00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    run = p + 1;
  }
  out.append(run, end);
  out += '"';
}

void write_u64(std::string& out, uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void write_i64(std::string& out, int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Needs a finite v: the digit loop stops only at an 'e', which the text of infinity or NaN lacks.
void append_shortest_f64(std::string& out, double v) {
  if (v == 0) {
    out += std::signbit(v) ? "-0.0" : "0.0";
    return;
  }
  // The scientific form gives the shortest digits and the exponent; the layout
  // below then picks plain or exponent notation by the magnitude.
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const char* p = buf;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  char digits[20];
  int length = 0;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits[length++] = *p;
  int exp = 0;
  // from_chars rejects a leading plus sign, so it is stepped over.
  std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exp);
  int kk = exp + 1;  // 10^(kk-1) <= |v| < 10^kk
  int k = kk - length;
  // 1500 gives digits 15 and kk 4, so two zeros are added: 1500.0. 1e16 has kk 17 and stays 1e16.
  if (k >= 0 && kk <= 16) {
    out.append(digits, length);
    out.append(static_cast<size_t>(kk - length), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    // 12.5 has digits 125 and kk 2, so the point goes after 12.
    out.append(digits, kk);
    out += '.';
    out.append(digits + kk, length - kk);
  } else if (kk > -5 && kk <= 0) {
    // 0.00123 has kk -2, so two zeros precede 123; 1e-6 has kk -5 and keeps its exponent.
    out += "0.";
    out.append(static_cast<size_t>(-kk), '0');
    out.append(digits, length);
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out.append(digits + 1, length - 1);
    }
    out += 'e';
    char eb[8];
    auto er = std::to_chars(eb, eb + sizeof eb, kk - 1);
    out.append(eb, er.ptr);
  }
}

std::string shortest_f64(double v) {
  std::string s;
  append_shortest_f64(s, v);
  return s;
}

void write_f64(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  append_shortest_f64(out, v);
}

}  // namespace zun::json
