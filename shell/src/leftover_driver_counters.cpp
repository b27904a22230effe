// The start-of-process hook that clears a counters file of the MongoDB driver left by an
// earlier process with our process id. It has no interface: the program links this
// source, and the hook runs from the pre-initialisation array.
#include <unistd.h>

#include <cstddef>

namespace {

// The MongoDB driver sets itself up when it is loaded, before main, and keeps statistics
// counters in the shared-memory file "mongoc-<process id>", removed again when the process
// ends normally. A run that ends otherwise (a fatal printing error, a signal) leaves its
// file behind, and a later run that gets the same process id would find it taken and
// print a driver warning on standard error before the banner. A file named after our own
// id can only be such a leftover, so it goes before the driver looks. This runs from the
// pre-initialisation array, ahead of every shared library's initialiser, where only plain
// system calls are safe: no allocation, no formatting from the C library.
void remove_leftover_driver_counters(int, char**, char**) {
  char path[40] = "/dev/shm/mongoc-";
  char digits[16];
  int count = 0;
  for (auto pid = static_cast<unsigned>(::getpid()); count == 0 || pid != 0; pid /= 10)
    digits[count++] = static_cast<char>('0' + pid % 10);
  std::size_t at = sizeof("/dev/shm/mongoc-") - 1;
  while (count > 0) path[at++] = digits[--count];
  path[at] = '\0';
  ::unlink(path);
}
using PreInit = void (*)(int, char**, char**);
__attribute__((section(".preinit_array"), used)) const PreInit kBeforeLibraries =
    remove_leftover_driver_counters;

}  // namespace
