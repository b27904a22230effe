/*
 * Checks that read_file_bytes returns the full content of regular files and pipes, and reports
 * input beyond its byte limit as an out-of-memory error. Pipe supplies data whose length cannot be
 * asked for beforehand, fed by a forked child, while temp_file supplies a file of known size.
 */
#include "zun/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zun {
namespace {

constexpr std::string_view kNoMemory = "Cannot allocate memory (os error 12)";

// A pipe whose writer, a child process, sends `text` and closes: the reader must take it
// in many short reads, as it comes.
class Pipe {
 public:
  explicit Pipe(const std::string& text) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    child_ = ::fork();
    // The child leaves through _exit, so stdio buffers and test state copied by fork are not
    // flushed or torn down twice.
    if (child_ == 0) {
      ::close(fds[0]);
      for (std::size_t at = 0; at < text.size();) {
        const ssize_t n =
            ::write(fds[1], text.data() + at, std::min<std::size_t>(4000, text.size() - at));
        if (n <= 0) ::_exit(1);
        at += static_cast<std::size_t>(n);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    read_end_ = fds[0];
  }
  // Closing the read end first matters when the reader stopped early: a child blocked on a full
  // pipe then has its write broken off and ends, where otherwise waitpid would wait forever.
  ~Pipe() {
    ::close(read_end_);
    int status = 0;
    ::waitpid(child_, &status, 0);
  }
  std::string path() const { return "/dev/fd/" + std::to_string(read_end_); }

 private:
  pid_t child_ = -1;
  int read_end_ = -1;
};

std::string temp_file(const std::string& content) {
  char name[] = "/tmp/zun-text-file-XXXXXX";
  const int fd = ::mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
  return name;
}

TEST(ReadFileBytes, PipesReadToTheirEnd) {
  std::string text;
  // Running numbers make a lost, repeated or swapped chunk show up in the comparison.
  for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) text += std::to_string(i) + ",";
  Pipe pipe(text);
  auto got = read_file_bytes(pipe.path());
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(*got, text);
}

TEST(ReadFileBytes, MoreThanTheLimitIsMemoryRefused) {
  constexpr std::size_t kLimit = 200000;
  const std::string at_limit(kLimit, 'x');
  const std::string file = temp_file(at_limit);
  EXPECT_EQ(read_file_bytes(file, kLimit), at_limit);
  // The limit is inclusive: 200000 bytes pass a limit of 200000 and are refused at 199999.
  EXPECT_EQ(read_file_bytes(file, kLimit - 1).error(), kNoMemory);
  std::remove(file.c_str());

  {
    Pipe pipe(at_limit);
    EXPECT_EQ(read_file_bytes(pipe.path(), kLimit), at_limit);
  }
  {
    Pipe pipe(at_limit + "y");
    EXPECT_EQ(read_file_bytes(pipe.path(), kLimit).error(), kNoMemory);
  }
  // An endless device, read as it comes.
  EXPECT_EQ(read_file_bytes("/dev/zero", kLimit).error(), kNoMemory);
}

}  // namespace
}  // namespace zun
