/*
 * Checks the fixed tables behind the listings and the add-device wizard. Resource types must give
 * the right Cyrillic label and colour, and the wizard's menu strings must parse back to the values
 * they stand for. A menu string is also the key of its device model, so a renamed key has to
 * change in both places.
 */
#include "commands/listing.h"

#include <gtest/gtest.h>

#include "commands/add_device.h"
#include "term/table.h"
#include "zun/unicode.h"

namespace zun::commands {
namespace {

TEST(ResourceLabel, TextAndColourOfEveryResource) {
  using records::ResourceType;
  const std::vector<std::tuple<ResourceType, std::string_view, term::Color>> cases{
      {ResourceType::cold_water, "ХВС", term::Color::kBlue},
      {ResourceType::hot_water, "ГВС", term::Color::kMagenta},
      {ResourceType::heating, "Отопление", term::Color::kRed},
      {ResourceType::electricity, "Электр.", term::Color::kYellow},
      {ResourceType::automation, "Автомат.", term::Color::kCyan},
  };
  for (const auto& [resource, text, color] : cases) {
    const term::Styled label = resource_label(resource);
    EXPECT_EQ(label.text, text);
    EXPECT_EQ(label.color, color);
    // Padded by characters, so Cyrillic labels line up with the Latin ones.
    EXPECT_EQ(unicode::char_count(term::pad_cell(label, 12).text).value, 12u);
  }
}

TEST(WizardMenus, ItemsMapBackToTheirValues) {
  const auto& models = device_model_items();
  // The loop below would pass on an empty menu, so the size is fixed first.
  ASSERT_EQ(models.size(), 16u);
  for (const std::string& item : models) {
    const auto type = parse_device_type(item);
    ASSERT_TRUE(type.has_value()) << item;
    EXPECT_EQ(type->key(), item);
  }
  // The custom type needs a text of its own and cannot be chosen by name alone. Matching is exact,
  // so upper case is refused too.
  EXPECT_FALSE(parse_device_type("custom").has_value());
  EXPECT_FALSE(parse_device_type("KARAT307").has_value());
  EXPECT_EQ(resource_items().front(), "heating");
  EXPECT_EQ(parse_resource_type("heating"), records::ResourceType::heating);
  EXPECT_EQ(parse_resource_type("cold_water"), records::ResourceType::cold_water);
  EXPECT_EQ(parse_resource_type("automation"), records::ResourceType::automation);
  EXPECT_FALSE(parse_resource_type("steam").has_value());
}

}  // namespace
}  // namespace zun::commands
