// The single-instance lock against what a lock folder shared by every user may
// hold: a stale file another run left (any mode, any owner), a name taken by
// a link, a FIFO or a folder, and a creating run with a strict umask.
#include "app/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/file_text.h"

namespace fs = std::filesystem;

namespace {

const char kFile[] = "Global_QRZ_VELA_SURVEY_TOOL.lock";

fs::path FreshFolder(const std::string& name) {
  fs::path folder = fs::current_path() / ("lock-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(InstanceLock, AFileLeftBehindByAnyRunNeverBlocks) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> leave;
  };
  // Stale files of other owners (root's, another user's) are the lab test's;
  // here the modes and content such a file may have.
  const Case cases[] = {
      {"none", [](const fs::path&) {}},
      {"readonly-0444", [](const fs::path& p) { std::ofstream{p}; fs::permissions(p, fs::perms(0444)); }},
      {"earlier-0644", [](const fs::path& p) { std::ofstream{p}; fs::permissions(p, fs::perms(0644)); }},
      {"with-content", [](const fs::path& p) { std::ofstream(p) << "12345\n"; }},
  };
  for (const Case& c : cases) {
    const fs::path folder = FreshFolder(c.name);
    c.leave(folder / kFile);
    vela::InstanceLock first, second;
    ASSERT_TRUE(first.Acquire(folder.string())) << c.name << ": " << first.error();
    EXPECT_FALSE(second.Acquire(folder.string())) << c.name;
    EXPECT_TRUE(second.already_running()) << c.name;
    first.Release();
    EXPECT_TRUE(second.Acquire(folder.string())) << c.name << ": " << second.error();
    // Whatever was there keeps its content: the lock never writes.
    if (std::string(c.name) == "with-content") {
      EXPECT_EQ(vela_test::ReadFileText(folder / kFile), "12345\n");
    }
  }
}

TEST(InstanceLock, ANewFileIsReadableByAllUnderAnyUmask) {
  const fs::path folder = FreshFolder("umask");
  const mode_t old = umask(077);
  vela::InstanceLock lock;
  const bool held = lock.Acquire(folder.string());
  umask(old);
  ASSERT_TRUE(held) << lock.error();
  struct stat info {};
  ASSERT_EQ(stat((folder / kFile).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, vela::kInstanceLockFileMode);
}

TEST(InstanceLock, ANameTakenByAnotherKindOfFileIsRefusedWithoutWaiting) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
  };
  const Case cases[] = {
      // A link could make a root run create or lock a file elsewhere.
      {"link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "target", p); }},
      // Opening a FIFO for reading would wait for a writer for ever.
      {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
  };
  for (const Case& c : cases) {
    const fs::path folder = FreshFolder(c.name);
    c.plant(folder / kFile);
    vela::InstanceLock lock;
    EXPECT_FALSE(lock.Acquire(folder.string())) << c.name;
    EXPECT_FALSE(lock.already_running()) << c.name;
    EXPECT_NE(lock.error().find(kFile), std::string::npos) << c.name << ": " << lock.error();
    EXPECT_FALSE(fs::exists(folder / "target")) << c.name;
  }
  vela::InstanceLock missing;
  EXPECT_FALSE(missing.Acquire("./no/such/dir"));
  EXPECT_FALSE(missing.already_running());
}

}  // namespace
