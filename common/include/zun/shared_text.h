// Texts of records that arrive by the thousand in one reply (a device list): read into a
// few large blocks instead of one heap block each, and let go of a block at a time.
//
// `SharedText` is an immutable text with value semantics: every copy is the same text,
// and a copy or a moved-to text stays valid whatever happens to the one it came from
// (it holds a reference to the block its bytes are in, counted atomically, so copies
// may live in other threads). Made from a std::string or a string view it takes a block
// of its own; placed by a `TextArena` it shares the arena's current block with the
// texts placed before it. The bytes are followed by a NUL, so c_str() is free.
//
//   TextArena arena;
//   SharedText name = arena.place("Теплосчётчик №1");  // no heap block of its own
//   std::string_view view = name;                      // valid while `name` lives
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace zun {

// The counted block that texts point into; opaque outside this module.
struct SharedBlock;

class SharedText {
 public:
  SharedText() noexcept = default;
  SharedText(std::string_view text);
  SharedText(const std::string& text) : SharedText(std::string_view(text)) {}
  SharedText(const char* text) : SharedText(std::string_view(text)) {}
  SharedText(const SharedText& other) noexcept;
  SharedText(SharedText&& other) noexcept
      : data_(std::exchange(other.data_, kEmpty)),
        size_(std::exchange(other.size_, 0)),
        block_(std::exchange(other.block_, nullptr)) {}
  SharedText& operator=(const SharedText& other) noexcept;
  SharedText& operator=(SharedText&& other) noexcept {
    SharedText moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~SharedText() {
    if (block_ != nullptr) release(block_);
  }

  const char* data() const noexcept { return data_; }
  const char* c_str() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t length() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const char* begin() const noexcept { return data_; }
  const char* end() const noexcept { return data_ + size_; }
  char operator[](std::size_t i) const noexcept { return data_[i]; }

  std::string_view view() const noexcept { return {data_, size_}; }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(data_, size_); }
  explicit operator std::string() const { return str(); }

  void swap(SharedText& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(block_, other.block_);
  }

  friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
    return a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) noexcept {
    return a.view() == std::string_view(b);
  }
  friend bool operator==(const SharedText& a, const char* b) noexcept {
    return a.view() == std::string_view(b);
  }
  friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const SharedText& a, std::string_view b) noexcept {
    return a.view() <=> b;
  }
  friend std::ostream& operator<<(std::ostream& out, const SharedText& t) {
    return out << t.view();
  }

 private:
  friend class TextArena;
  static constexpr const char* kEmpty = "";

  // A text already counted in `block`'s references.
  SharedText(const char* data, std::size_t size, SharedBlock* block) noexcept
      : data_(data), size_(size), block_(block) {}
  static void release(SharedBlock* block) noexcept;

  const char* data_ = kEmpty;
  std::size_t size_ = 0;
  SharedBlock* block_ = nullptr;  // none for the empty text
};

// Places texts in blocks of kBlockBytes, one after another; a text too large to share a
// block gets one of its own. A block is let go of when the arena has moved past it (or
// is destroyed) and the last text placed in it is gone; the thread that lets go of it
// keeps a few such blocks for its next arenas. One arena serves one thread.
class TextArena {
 public:
  static constexpr std::size_t kBlockBytes = 32 * 1024;

  TextArena() = default;
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;
  ~TextArena() { retire(); }

  // Frees the blocks this thread keeps for its next arenas (at most 2 MiB).
  static void release_spare_blocks() noexcept;

  SharedText place(std::string_view text) {
    if (text.size() >= static_cast<std::size_t>(end_ - next_)) [[unlikely]]
      return place_in_new_block(text);
    char* at = next_;
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\0';
    next_ += text.size() + 1;
    ++placed_;
    return SharedText(at, text.size(), block_);
  }

 private:
  SharedText place_in_new_block(std::string_view text);
  void retire() noexcept;

  SharedBlock* block_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::uint32_t placed_ = 0;  // texts placed in block_, not yet added to its count
};

}  // namespace zun
