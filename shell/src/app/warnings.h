// Two parts of the common library go on past a fault and say so only in a log event: the
// server configuration's loader, which leaves the built-in defaults in place of a file
// that cannot be read or decoded (a database or an address the operator never chose
// would be used without a word), and the opening of ICU, without which upper-casing and
// the reading of other character sets fall back to plain forms. The shell is therefore
// the collector of their events for the whole run: a warning (or worse) shows on standard
// error as "  ⚠ <its text>" when it happens, so before the output it concerns. What went
// right (a file loaded, no file found by the default search) stays unseen, as does every
// other target's event.
#pragma once

namespace zun::app {

// Installs the log sink; once, before anything loads the configuration or opens ICU.
void show_warnings();

}  // namespace zun::app
