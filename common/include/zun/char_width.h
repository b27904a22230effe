// The columns a character takes on a terminal: 2 for the wide East Asian characters and
// the emoji, 0 for combining marks, format characters and other characters that join the
// one before them, 1 for the rest.
//
// The answer comes from a table compiled in, not from `wcwidth`: that depends on the
// process's locale, and in the C locale it knows no character past ASCII.
#pragma once

#include <cstddef>

namespace zun::unicode {

// Control characters (C0, DEL, C1) take 0: they move nothing forward when printed.
std::size_t char_width(char32_t cp);

}  // namespace zun::unicode
