// The faults these look for are a block freed while a text still points into it, or
// never freed: the sanitizer build turns either into a failure.
#include "zun/shared_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zun {
namespace {

std::string text_of(std::size_t i) {
  // Lengths 0..40 around the word sizes of the in-line copy, with a NUL inside some.
  std::string t(i % 41, static_cast<char>('a' + i % 26));
  if (i % 7 == 3 && !t.empty()) t[t.size() / 2] = '\0';
  return t;
}

TEST(SharedText, TextsPlacedInAnArenaOutliveItAndEachOther) {
  std::vector<SharedText> kept;
  {
    auto arena = std::make_unique<TextArena>();
    std::vector<SharedText> placed;
    // Enough texts for several blocks; every other one dropped while the arena still
    // places texts in the same block, which must not free it early.
    for (std::size_t i = 0; i < 5000; ++i) {
      SharedText t = arena->place(text_of(i));
      if (i % 2 == 0) placed.push_back(std::move(t));
    }
    arena.reset();
    for (std::size_t i = 0; i < placed.size(); i += 3) kept.push_back(placed[i]);
  }
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::string expected = text_of(k * 6);
    EXPECT_EQ(kept[k], expected) << k;
    EXPECT_EQ(kept[k].c_str()[expected.size()], '\0') << k;
  }
}

TEST(SharedText, LargeTextsAndBuiltTextsHaveTheirOwnBlocks) {
  const std::string large(TextArena::kBlockBytes, 'x');
  SharedText from_arena, built;
  {
    TextArena arena;
    SharedText small = arena.place("до");
    from_arena = arena.place(large);
    SharedText after = arena.place("после");
    EXPECT_EQ(small, "до");
    EXPECT_EQ(after, "после");
  }
  built = SharedText(std::string("собран"));
  SharedText copy = built;
  built = SharedText();
  EXPECT_EQ(from_arena, large);
  EXPECT_EQ(copy, "собран");
  EXPECT_TRUE(built.empty());
  EXPECT_EQ(built.c_str(), std::string());
}

TEST(SharedText, CopiesAndMovesAreTheSameText) {
  TextArena arena;
  SharedText a = arena.place("Теплосчётчик №1");
  SharedText b = a;
  SharedText c = std::move(a);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b, c);
  c = b;
  c = c;
  b = std::move(b);
  EXPECT_EQ(c, "Теплосчётчик №1");
  EXPECT_EQ(b, std::string("Теплосчётчик №1"));
  EXPECT_EQ(b, std::string_view("Теплосчётчик №1"));
  EXPECT_LT(SharedText("a"), SharedText("b"));
  EXPECT_EQ(b.str() + "!", "Теплосчётчик №1!");
}

// Blocks are kept for reuse by the thread that lets go of them, and given back when it
// ends: texts placed in one thread and let go of in another, then more placed in both.
TEST(SharedText, BlocksLetGoOfInAnotherThreadAreReusedThere) {
  std::vector<SharedText> from_worker;
  std::thread worker([&] {
    TextArena arena;
    for (std::size_t i = 0; i < 3000; ++i) from_worker.push_back(arena.place(text_of(i)));
  });
  worker.join();
  from_worker.clear();  // the worker's blocks are now this thread's spares
  TextArena arena;
  std::vector<SharedText> again;
  for (std::size_t i = 0; i < 3000; ++i) again.push_back(arena.place(text_of(i + 1)));
  for (std::size_t i = 0; i < again.size(); i += 97) EXPECT_EQ(again[i], text_of(i + 1)) << i;
  std::thread([] {
    TextArena other;
    SharedText t = other.place("в другом потоке");
    EXPECT_EQ(t, "в другом потоке");
  }).join();
  TextArena::release_spare_blocks();
}

}  // namespace
}  // namespace zun
