#include "database/password.h"

#include <crypt.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace zun::database {

namespace {

std::string errno_text(int err, const char* fallback) {
  return err != 0 ? std::string(std::strerror(err)) : std::string(fallback);
}

// crypt_rn over a heap-allocated work area (it is tens of kilobytes); empty on failure.
Result<std::string> run_crypt(std::string_view password, const char* setting) {
  // crypt takes a C string, so a NUL inside the password would silently cut it short.
  if (password.find('\0') != std::string_view::npos)
    return fail("password contains a NUL character");
  const std::string phrase(password);
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  errno = 0;
  const char* out = crypt_rn(phrase.c_str(), setting, data.get(), sizeof(crypt_data));
  const int err = errno;
  std::string result = out ? std::string(out) : std::string();
  std::memset(data.get(), 0, sizeof(crypt_data));  // it held the password
  if (!out || result.empty() || result[0] == '*')
    return fail(errno_text(err, "bcrypt hashing failed"));
  return result;
}

}  // namespace

Result<std::string> hash_password(std::string_view password) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  errno = 0;
  // No random bytes given: libxcrypt draws the 16-byte salt from the system's source.
  if (!crypt_gensalt_rn("$2b$", kBcryptCost, nullptr, 0, setting, sizeof setting))
    return fail(errno_text(errno, "cannot make a bcrypt salt"));
  return run_crypt(password, setting);
}

bool verify_password(std::string_view password, std::string_view hash) {
  if (!hash.starts_with("$2") || hash.find('\0') != std::string_view::npos) return false;
  const std::string setting(hash);
  auto computed = run_crypt(password, setting.c_str());
  if (!computed || computed->size() != hash.size()) return false;
  // Constant-time comparison, so a verifier leaks nothing through its timing.
  unsigned char diff = 0;
  for (std::size_t i = 0; i < hash.size(); ++i)
    diff |= static_cast<unsigned char>((*computed)[i] ^ hash[i]);
  return diff == 0;
}

}  // namespace zun::database
