#include "zun/shared_text.h"

#include <new>

namespace zun {

// A block's count of references, and whether it is an arena's (of kBlockBytes); its
// bytes follow it.
struct SharedBlock {
  std::atomic<std::uint32_t> refs;
  bool arena_sized;

  char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

// What an arena holds of its current block while it places texts in it. The texts it
// places are counted only when it lets the block go, so placing costs no atomic
// operation; the hold keeps the count above zero while texts placed earlier come and go.
constexpr std::uint32_t kArenaHold = std::uint32_t{1} << 31;

SharedBlock* new_block(std::size_t bytes, std::uint32_t refs) {
  void* raw = ::operator new(sizeof(SharedBlock) + bytes);
  return new (raw) SharedBlock{refs, false};
}

void delete_block(SharedBlock* block) noexcept {
  block->~SharedBlock();
  ::operator delete(block);
}

// Arena blocks whose texts are all gone, kept by the thread that let go of them for its
// next arena: a reply read after another (each listing) then neither takes memory from
// the system again nor faults its pages in, which costs a list of a thousand devices
// about a third of its reading time once the allocator has given the last list's
// memory back. Plain data, so that it is still there for texts let go of while the
// thread ends; the guard below empties it then.
struct Spares {
  static constexpr std::size_t kKept = 64;  // 2 MiB
  SharedBlock* blocks[kKept];
  std::size_t count;
  bool closed;
};
thread_local Spares spares;

struct SparesGuard {
  ~SparesGuard() {
    TextArena::release_spare_blocks();
    spares.closed = true;
  }
};

void free_block(SharedBlock* block) noexcept {
  if (block->arena_sized && !spares.closed && spares.count < Spares::kKept) {
    // Made, and bound to the thread's end, when the thread first keeps a block.
    thread_local SparesGuard guard;
    spares.blocks[spares.count++] = block;
    return;
  }
  delete_block(block);
}

SharedBlock* arena_block() {
  if (spares.count != 0) {
    SharedBlock* block = spares.blocks[--spares.count];
    block->refs.store(kArenaHold, std::memory_order_relaxed);
    return block;
  }
  SharedBlock* block = new_block(TextArena::kBlockBytes - sizeof(SharedBlock), kArenaHold);
  block->arena_sized = true;
  return block;
}

// Texts larger than this are not worth sharing a block: each takes one of its own.
constexpr std::size_t kSharedLimit = TextArena::kBlockBytes / 8;

}  // namespace

SharedText::SharedText(std::string_view text) {
  if (text.empty()) return;
  SharedBlock* block = new_block(text.size() + 1, 1);
  char* bytes = block->bytes();
  std::memcpy(bytes, text.data(), text.size());
  bytes[text.size()] = '\0';
  data_ = bytes;
  size_ = text.size();
  block_ = block;
}

SharedText::SharedText(const SharedText& other) noexcept
    : data_(other.data_), size_(other.size_), block_(other.block_) {
  if (block_ != nullptr) block_->refs.fetch_add(1, std::memory_order_relaxed);
}

SharedText& SharedText::operator=(const SharedText& other) noexcept {
  SharedText copy(other);
  swap(copy);
  return *this;
}

void SharedText::release(SharedBlock* block) noexcept {
  if (block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) free_block(block);
}

SharedText TextArena::place_in_new_block(std::string_view text) {
  if (text.size() >= kSharedLimit) return SharedText(text);
  retire();
  block_ = arena_block();
  next_ = block_->bytes();
  end_ = reinterpret_cast<char*>(block_) + kBlockBytes;
  return place(text);
}

void TextArena::release_spare_blocks() noexcept {
  while (spares.count != 0) delete_block(spares.blocks[--spares.count]);
}

void TextArena::retire() noexcept {
  if (block_ == nullptr) return;
  const std::uint32_t drop = kArenaHold - placed_;
  if (block_->refs.fetch_sub(drop, std::memory_order_acq_rel) == drop) free_block(block_);
  block_ = nullptr;
  next_ = end_ = nullptr;
  placed_ = 0;
}

}  // namespace zun
