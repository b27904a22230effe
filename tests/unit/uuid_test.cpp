#include "zun/uuid.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <set>
#include <vector>

namespace zun {
namespace {

constexpr std::string_view kLower = "67e55044-10b1-426f-9247-bb680e5fe0c8";
constexpr Uuid kSentinel{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};

TEST(Uuid, ReadsTheFourFormsInEitherCase) {
  for (std::string_view text :
       {"67e55044-10b1-426f-9247-bb680e5fe0c8", "67E5504410B1426F9247BB680E5FE0C8",
        "{67E55044-10B1-426F-9247-BB680E5FE0C8}",
        "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"}) {
    auto u = parse_uuid(text);
    ASSERT_TRUE(u.has_value()) << text << ": " << u.error();
    EXPECT_EQ(u->to_string(), kLower) << text;
  }
}

TEST(Uuid, FailureReasons) {
  struct {
    std::string_view in;
    std::string_view reason;
  } cases[] = {
      {"67e55044", "invalid length: expected length 32 for simple format, found 8"},
      {"", "invalid length: expected length 32 for simple format, found 0"},
      {"67e55044-10b1-426f-9247", "invalid group count: expected 5, found 4"},
      {"67e55044-10b1-426f-9247-bb68-0e5fe0c8", "invalid group count: expected 5, found 6"},
      {"{67e5504410b1426f9247bb680e5fe0c8}", "invalid group count: expected 5, found 1"},
      {"67e5504-410b1-426f-9247-bb680e5fe0c8",
       "invalid group length in group 0: expected 8, found 7"},
      {"67e55044-10b-1426f-9247-bb680e5fe0c8",
       "invalid group length in group 1: expected 4, found 3"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c8a",
       "invalid group length in group 4: expected 12, found 13"},
      // The last group is counted without the braces or the prefix.
      {"{67e55044-10b1-426f-9247-bb680e5fe0c}",
       "invalid group length in group 4: expected 12, found 11"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0}",
       "invalid group length in group 4: expected 12, found 10"},
      {"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8a",
       "invalid group length in group 4: expected 12, found 13"},
      {"67e55044-10b1-426f-9247-bb680e5fe0cg", "invalid character: found `g` at 36"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0cg}", "invalid character: found `g` at 37"},
      {"urn:uuid:x7e55044-10b1-426f-9247-bb680e5fe0c8", "invalid character: found `x` at 10"},
      {"67e55044-10b1-426f-9247-bb680e5fe0cж", "invalid character: found `ж` at 36"},
      {"URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8", "invalid character: found `U` at 1"},
  };
  for (const auto& c : cases) {
    auto u = parse_uuid(c.in);
    ASSERT_FALSE(u.has_value()) << c.in;
    EXPECT_EQ(u.error(), c.reason) << c.in;
  }
}

// The digits are read through a table: every digit in either case has its value, and
// the bytes next to the digit ranges fail at any digit position of both plain forms.
TEST(Uuid, EveryDigitPositionRejectsTheNeighboursOfTheDigitRanges) {
  auto u = parse_uuid("01234567-89ab-cdef-ABCD-EF0123456789");
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->to_string(), "01234567-89ab-cdef-abcd-ef0123456789");
  for (std::string text : {std::string(kLower), std::string("67e5504410b1426f9247bb680e5fe0c8")}) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text[at] == '-') continue;
      for (char bad : {'/', ':', '@', 'G', '`', 'g'}) {
        std::string broken = text;
        broken[at] = bad;
        auto got = parse_uuid(broken);
        ASSERT_FALSE(got.has_value()) << broken;
        EXPECT_EQ(got.error(), "invalid character: found `" + std::string(1, bad) + "` at " +
                                   std::to_string(at + 1))
            << broken;
      }
    }
  }
}

// Every byte value at every position of the four forms, against a reading spelled out
// byte by byte: a hex digit of either case where a digit stands, the hyphen where one
// stands, and the bytes they give.
TEST(Uuid, EveryByteAtEveryPositionOfTheFourForms) {
  auto hex = [](unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  const std::string hyphenated = "0f1E2d3C-4b5A-6978-8796-a5B4c3D2e1F0";
  for (const std::string& text : {std::string("0f1E2d3C4b5A69788796a5B4c3D2e1F0"), hyphenated,
                                  "{" + hyphenated + "}", "urn:uuid:" + hyphenated}) {
    const std::size_t start = text[0] == '{' ? 1 : text[0] == 'u' ? 9 : 0;
    const std::size_t end = text.size() == 38 ? 37 : text.size();
    for (std::size_t at = start; at < end; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string changed = text;
        changed[at] = static_cast<char>(b);
        // The reading spelled out: the body's digits in pairs, its hyphens in place.
        std::optional<Uuid> want = Uuid{};
        std::size_t digit = 0;
        for (std::size_t i = start; i < end && want; ++i) {
          const bool hyphen_here = text[i] == '-';
          const unsigned char c = static_cast<unsigned char>(changed[i]);
          if (hyphen_here) {
            if (c != '-') want.reset();
            continue;
          }
          const int v = hex(c);
          if (v < 0) {
            want.reset();
            continue;
          }
          want->bytes[digit / 2] |= static_cast<uint8_t>(digit % 2 == 0 ? v << 4 : v);
          ++digit;
        }
        const auto got = parse_uuid(changed);
        ASSERT_EQ(got.has_value(), want.has_value()) << changed;
        if (want) {
          ASSERT_EQ(*got, *want) << changed;
        }
        if (text.size() == 36) {
          Uuid in_place = kSentinel;
          ASSERT_EQ(parse_hyphenated_uuid(changed, in_place), want.has_value()) << changed;
          ASSERT_EQ(in_place, want ? *want : kSentinel) << changed;
        }
      }
    }
  }
  Uuid untouched = kSentinel;
  EXPECT_FALSE(parse_hyphenated_uuid("0f1E2d3C4b5A69788796a5B4c3D2e1F0", untouched));
  EXPECT_FALSE(parse_hyphenated_uuid("{" + hyphenated + "}", untouched));
  EXPECT_EQ(untouched, kSentinel);
}

TEST(Uuid, NewV4IsRandomWithVersionAndVariantBits) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    Uuid u = Uuid::new_v4();
    std::string s = u.to_string();
    ASSERT_EQ(s.size(), 36u);
    EXPECT_EQ(s[14], '4') << s;
    EXPECT_NE(std::string_view("89ab").find(s[19]), std::string_view::npos) << s;
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 50u);
}

// Enough ids to run through the buffer several times: every random bit must take both
// values about equally often, and the fixed bits must be the version and variant.
TEST(Uuid, NewV4BitsStayRandomAcrossRefills) {
  constexpr int kIds = 2000;
  std::set<Uuid> seen;
  std::array<int, 128> ones{};
  for (int i = 0; i < kIds; ++i) {
    Uuid u = Uuid::new_v4();
    ASSERT_EQ(u.bytes[6] >> 4, 4) << u.to_string();
    ASSERT_EQ(u.bytes[8] >> 6, 2) << u.to_string();
    for (int bit = 0; bit < 128; ++bit) ones[bit] += u.bytes[bit / 8] >> (7 - bit % 8) & 1;
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kIds));
  for (int bit = 0; bit < 128; ++bit) {
    if (bit / 8 == 6 && bit % 8 < 4) continue;  // the version nibble
    if (bit / 8 == 8 && bit % 8 < 2) continue;  // the variant bits
    // Binomial(2000, 1/2) has a deviation of about 22; eight of them is never noise.
    EXPECT_GT(ones[bit], kIds / 2 - 180) << "bit " << bit;
    EXPECT_LT(ones[bit], kIds / 2 + 180) << "bit " << bit;
  }
}

std::vector<Uuid> draw(int n) {
  std::vector<Uuid> ids;
  for (int i = 0; i < n; ++i) ids.push_back(Uuid::new_v4());
  return ids;
}

// A forked child starts with a copy of its parent's buffered random bytes; two
// children and the parent, all drawing after the fork, must not share a single id.
TEST(Uuid, NewV4RepeatsNoIdAcrossForkedProcesses) {
  constexpr int kIds = 300;
  Uuid::new_v4();  // the parent's buffer is filled and mostly unused at the fork
  std::set<Uuid> all;
  for (int child = 0; child < 2; ++child) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      std::vector<Uuid> ids = draw(kIds);
      ssize_t size = static_cast<ssize_t>(ids.size() * sizeof(Uuid));
      _exit(write(fds[1], ids.data(), static_cast<std::size_t>(size)) == size ? 0 : 1);
    }
    close(fds[1]);
    std::vector<Uuid> ids(kIds);
    std::size_t want = ids.size() * sizeof(Uuid);
    std::size_t got = 0;
    auto* out = reinterpret_cast<char*>(ids.data());
    while (got < want) {
      ssize_t n = read(fds[0], out + got, want - got);
      ASSERT_GT(n, 0);
      got += static_cast<std::size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    all.insert(ids.begin(), ids.end());
  }
  for (const Uuid& u : draw(kIds)) all.insert(u);
  EXPECT_EQ(all.size(), 3u * kIds);
}

}  // namespace
}  // namespace zun
