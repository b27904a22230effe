// Process entry: run the main task and turn its result into the exit status. The layers
// below give their status back rather than end the process; only a failed write to a
// standard stream, Ctrl-C in a menu or an input (by the signal) and an HTTP library that
// cannot start end it where they happen.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "app/report.h"
#include "app/shell.h"
#include "term/print.h"
#include "term/style.h"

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

// A standard descriptor closed by the caller would be handed to the next file or socket
// opened, and the loop would then read commands from, or the printer write into, the
// server connection. Holding the numbers with /dev/null makes a closed standard input
// an empty one and closed output a discarded one.
void keep_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened != fd && opened >= 0) ::close(opened);
  }
}

}  // namespace

int main(int argc, char** argv) {
  keep_standard_descriptors();
  zun::term::init_printer();
  zun::term::init_styles();
  auto result = zun::app::run_shell(argc, argv);
  if (result) return *result;
  zun::term::write_err(zun::app::error_report(result.error()));
  return 1;
}
