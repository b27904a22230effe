// How the two wizards read the numbers typed at their prompts. Every reader returns none
// for text it does not take; the wizards then use their fallback without a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zun::commands {

// An optional "+" and one or more ASCII digits, with the value at most `max`.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text, std::uint64_t max);

std::optional<std::uint16_t> parse_port(std::string_view text);
std::optional<std::uint8_t> parse_modbus_address(std::string_view text);

// Decimal floating point: an optional sign, digits with an optional point (never a
// comma), an optional exponent; or inf, infinity, nan in any case (non-finite values).
std::optional<double> parse_coordinate(std::string_view text);

// The device numbers of a comma-separated answer as 0-based indexes into a list of
// `count` devices, in the order typed, repeats kept. Pieces are trimmed; empty pieces,
// pieces that do not read, 0 and numbers above `count` are skipped.
std::vector<std::size_t> parse_device_picks(std::string_view answer, std::size_t count);

}  // namespace zun::commands
