#include "app/warnings.h"

#include "term/message_lines.h"
#include "term/print.h"
#include "zun/config.h"
#include "zun/icu.h"
#include "zun/log.h"

namespace zun::app {

void show_warnings() {
  log::set_sink([](const log::Event& event) {
    if (event.target != config::kLogTarget && event.target != icu::kLogTarget) return;
    if (event.level > log::Level::kWarn) return;
    for (const auto& [name, value] : event.fields)
      // The text holds a path, and through it whatever bytes a file name can carry: the
      // line sanitises it like any outside text.
      if (name == "message") term::err_line(term::warning_line() << value);
  });
}

}  // namespace zun::app
