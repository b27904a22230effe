#include "zun/icu.h"

#include <dlfcn.h>
#include <unicode/uvernum.h>

#include <string>

#include "zun/log.h"

namespace zun::icu {

namespace {

// The exported names carry the library's version ("ucnv_open_72"): the ICU headers
// rename every function by a macro, so the name is the macro's expansion as text.
#define ZUN_ICU_NAME_TEXT(name) #name
#define ZUN_ICU_NAME(name) ZUN_ICU_NAME_TEXT(name)

// The library of the ICU whose headers the build used (the suffix is its major version).
constexpr char kLibrary[] = "libicuuc.so." U_ICU_VERSION_SHORT;

template <class F>
bool look_up(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(::dlsym(library, name));
  return out != nullptr;
}

// Without ICU the callers fall back to plain forms (ASCII upper-casing, replacement
// characters): results plainly wrong, which must not come without a word.
const Functions* tell_failure() {
  const char* reason = ::dlerror();
  log::emit(log::Level::kWarn, kLogTarget,
            std::string("Не удалось загрузить ICU: ") + (reason ? reason : kLibrary));
  return nullptr;
}

const Functions* open_library() {
  // Never closed: converters and the functions stay in use until the process ends.
  void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) return tell_failure();
  static Functions found;
  const bool complete =
      look_up(library, ZUN_ICU_NAME(ucnv_open), found.open_converter) &&
      look_up(library, ZUN_ICU_NAME(ucnv_close), found.close_converter) &&
      look_up(library, ZUN_ICU_NAME(ucnv_setToUCallBack), found.set_to_unicode_callback) &&
      look_up(library, ZUN_ICU_NAME(ucnv_cbToUWriteUChars), found.write_from_callback) &&
      look_up(library, ZUN_ICU_NAME(ucnv_convertEx), found.convert) &&
      look_up(library, ZUN_ICU_NAME(u_strFromUTF8WithSub), found.from_utf8) &&
      look_up(library, ZUN_ICU_NAME(u_strToUpper), found.to_upper) &&
      look_up(library, ZUN_ICU_NAME(u_strToUTF8WithSub), found.to_utf8);
  return complete ? &found : tell_failure();
}

}  // namespace

const Functions* functions() {
  static const Functions* const opened = open_library();
  return opened;
}

}  // namespace zun::icu
