// ICU, opened on first use. Upper-casing (unicode::to_upper) and the reading of replies
// in a charset other than UTF-8 are its only uses, and most runs need neither; linked,
// it would load ICU, its data and the C++ runtime library into every process at
// start-up. So the few functions are looked up in the library the first time one is
// asked for, and a library that cannot be loaded is told then, once, through the log
// facade (zun/log.h): the shell shows it as a warning before the output that needed it.
#pragma once

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <string_view>

namespace zun::icu {

// The ICU functions, named without the library's version suffix.
struct Functions {
  decltype(&::ucnv_open) open_converter;
  decltype(&::ucnv_close) close_converter;
  decltype(&::ucnv_setToUCallBack) set_to_unicode_callback;
  decltype(&::ucnv_cbToUWriteUChars) write_from_callback;
  decltype(&::ucnv_convertEx) convert;
  decltype(&::u_strFromUTF8WithSub) from_utf8;
  decltype(&::u_strToUpper) to_upper;
  decltype(&::u_strToUTF8WithSub) to_utf8;
};

// The target of the one event of this module: a warning, at the first call, when the
// library cannot be opened or lacks one of the functions, the loader's reason its text.
inline constexpr std::string_view kLogTarget = "zun_common::icu";

// The functions, the library opened at the first call; null when it cannot be opened or
// lacks one of them (the callers then do without, as without a converter).
const Functions* functions();

}  // namespace zun::icu
