#include "bootstrap/database_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace zun::bootstrap {

namespace {

// The module lies in ZUN_MODULE_DIR beside the program's own folder ("bin/zun_shell",
// "lib/zun_shell/zun_shell_database.so"), wherever the program was started from and
// wherever the tree holding both was installed or moved to. The build tree is laid out
// the same way.
Result<std::string> module_path() {
  char exe[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (length < 0) return fail(std::string("/proc/self/exe: ") + std::strerror(errno));
  const std::filesystem::path program(std::string(exe, static_cast<std::size_t>(length)));
  return (program.parent_path().parent_path() / ZUN_MODULE_DIR / database::kModuleFile).string();
}

// The driver sets itself up as soon as it is loaded and keeps statistics counters in the
// shared-memory file "mongoc-<process id>", removed again when the process ends
// normally. A run that ended otherwise (a signal, a fatal printing error) leaves its file
// behind, and a later process that gets the same id would find it taken and print a
// driver warning on standard error. A file named after our own id can only be such a
// leftover, so it goes before the driver looks.
void remove_leftover_driver_counters() {
  const std::string name = "/mongoc-" + std::to_string(::getpid());
  ::shm_unlink(name.c_str());
}

}  // namespace

Result<const database::DatabaseModule*> load_database_module() {
  static const database::DatabaseModule* loaded = nullptr;
  if (loaded) return loaded;
  auto path = module_path();
  if (!path) return std::unexpected(std::move(path.error()));
  remove_leftover_driver_counters();
  // Never closed: the driver tears itself down at exit, after the last client.
  void* handle = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return fail(::dlerror());
  void* entry = ::dlsym(handle, database::kModuleEntry);
  if (!entry) return fail(::dlerror());
  loaded = reinterpret_cast<database::ModuleEntry>(entry)();
  return loaded;
}

}  // namespace zun::bootstrap
