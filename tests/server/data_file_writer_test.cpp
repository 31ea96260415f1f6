// send.dat / receive.dat writer: folders created, files replaced, a file held
// by another writer retried until it is free.
#include "server/data_file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WriteDataFile, CreatesReplacesAndWaitsForAHolder) {
  const fs::path path = fs::current_path() / "data-writer" / "deep" / "send.dat";
  ASSERT_EQ(vela::WriteDataFile(path.string(), "first, longer text"), 0);
  ASSERT_EQ(vela::WriteDataFile(path.string(), std::string("second\0", 7)), 0);
  EXPECT_EQ(Read(path), std::string("second\0", 7));

  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  std::thread release([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    close(fd);
  });
  EXPECT_EQ(vela::WriteDataFile(path.string(), "third"), 0);
  release.join();
  EXPECT_EQ(Read(path), "third");

  EXPECT_EQ(vela::WriteDataFile((fs::current_path() / "data-writer").string(), "a folder"), 253);
}

}  // namespace
