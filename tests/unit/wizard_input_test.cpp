/*
 * Pins how typed coordinates and device lists are read: a coordinate must parse whole or gives no
 * value, while a list drops its bad items and keeps the rest.
 */
#include "commands/wizard_input.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zun::commands {
namespace {

TEST(WizardInput, Coordinates) {
  EXPECT_EQ(parse_coordinate("43.25"), 43.25);
  EXPECT_EQ(parse_coordinate("-76.95"), -76.95);
  EXPECT_EQ(parse_coordinate("+1e2"), 100.0);
  EXPECT_EQ(parse_coordinate(".5"), 0.5);
  EXPECT_EQ(parse_coordinate("5."), 5.0);
  EXPECT_EQ(parse_coordinate("1E-2"), 0.01);
  // Out-of-range exponents are not failures: too large gives infinity, too small gives zero.
  EXPECT_EQ(parse_coordinate("1e400"), INFINITY);
  EXPECT_EQ(parse_coordinate("1e-400"), 0.0);
  EXPECT_EQ(parse_coordinate("-INF"), -INFINITY);
  EXPECT_EQ(parse_coordinate("Infinity"), INFINITY);
  EXPECT_TRUE(std::isnan(*parse_coordinate("NaN")));
  for (std::string_view bad : {"43,25", "", ".", "-", "e5", "1e", "1e+", "0x10", " 1", "1 ",
                               "infinit", "nan(1)", "1.2.3", "++1"})
    EXPECT_FALSE(parse_coordinate(bad).has_value()) << bad;
}

TEST(WizardInput, DevicePicks) {
  // Picks count from 1 and results from 0, in typed order with duplicates kept: 2, 2 and +1 give
  // 1, 1, 0, while 5, x, the empty item and 0 are dropped.
  EXPECT_EQ(parse_device_picks("2, 2,5,x,,0,+1", 3), (std::vector<std::size_t>{1, 1, 0}));
  EXPECT_TRUE(parse_device_picks("4", 3).empty());
  EXPECT_TRUE(parse_device_picks("", 3).empty());
  EXPECT_EQ(parse_device_picks(" 3 ,\t1", 3), (std::vector<std::size_t>{2, 0}));
  EXPECT_TRUE(parse_device_picks("1", 0).empty());
}

}  // namespace
}  // namespace zun::commands
