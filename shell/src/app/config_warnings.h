// The server configuration's loader never fails: a file that cannot be read or decoded
// leaves the built-in defaults in its place and says so only in a log event, so a
// database or an address the operator never chose would be used without a word. The
// shell is therefore the collector of the loader's events for the whole run: a warning
// (or worse) shows on standard error as "  ⚠ <its text>" wherever the configuration is
// loaded, start-up and bootstrap-admin alike. What went right (a file loaded, no file
// found by the default search) stays unseen, as does every other target's event.
#pragma once

namespace zun::app {

// Installs the log sink; once, before anything loads the configuration.
void show_config_warnings();

}  // namespace zun::app
