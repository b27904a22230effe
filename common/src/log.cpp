/*
 * Hands each message, as an event with a single message field, to one process-wide sink, or drops
 * it while none is set.
 */
#include "zun/log.h"

namespace zun::log {
namespace {

Sink& sink() {
  static Sink current;
  return current;
}

}  // namespace

void set_sink(Sink s) {
  sink() = std::move(s);
}

void emit(Level level, std::string_view target, std::string message) {
  const Sink& s = sink();
  if (!s) return;
  s(Event{level, std::string(target), {{"message", std::move(message)}}});
}

}  // namespace zun::log
