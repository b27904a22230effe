// A structured logging facade: events with a level, a target and named fields. The
// default sink discards every event; the shell installs one that shows the warnings of
// the configuration loader and of the opening of ICU, tests install a capturing sink.
// This is the one piece of process-wide state in the library, by design of a facade.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zun::log {

enum class Level { kError, kWarn, kInfo, kDebug, kTrace };

struct Event {
  Level level;
  std::string target;
  std::vector<std::pair<std::string, std::string>> fields;
};

using Sink = std::function<void(const Event&)>;

// Replaces the sink; an empty function restores the discarding default.
void set_sink(Sink sink);

// Emits an event with the single field `message`.
void emit(Level level, std::string_view target, std::string message);

}  // namespace zun::log
