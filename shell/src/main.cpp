// Process entry: run the main task and turn its result into the exit status. The layers
// below give their status back rather than end the process; only a failed write to a
// standard stream, Ctrl-C in a menu or an input (by the signal) and an HTTP library that
// cannot start end it where they happen.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/report.h"
#include "app/shell.h"
#include "term/print.h"
#include "term/style.h"

namespace {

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
