// How the object wizard reads the coordinates and device numbers typed at its prompts.
// Every reader returns none for text it does not take; the wizard then uses its fallback
// without a message.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace zun::commands {

// Decimal floating point: an optional sign, digits with an optional point (never a
// comma), an optional exponent; or inf, infinity, nan in any case (non-finite values).
std::optional<double> parse_coordinate(std::string_view text);

// The device numbers of a comma-separated answer as 0-based indexes into a list of
// `count` devices, in the order typed, repeats kept. Pieces are trimmed; empty pieces,
// pieces that do not read, 0 and numbers above `count` are skipped.
std::vector<std::size_t> parse_device_picks(std::string_view answer, std::size_t count);

}  // namespace zun::commands
