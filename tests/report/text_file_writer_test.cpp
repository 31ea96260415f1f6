// Write text file: its codes, folder creation, replacement, retries while the
// file is held, and the save rules of the survey report.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "report/survey_save.h"
#include "server/text_file_writer.h"
#include "support/file_text.h"

using namespace vela;

namespace {

TEST(WriteTextFile, WritesReplacesAndCreatesFolders) {
  const std::string path = "a/b/c/out.txt";
  EXPECT_EQ(WriteTextFile(path, "first, longer text"), kWriteTextOk);
  EXPECT_EQ(WriteTextFile(path, "second"), kWriteTextOk);
  EXPECT_EQ(vela_test::ReadFileText(path), "second");
  EXPECT_EQ(WriteTextFile("empty.txt", ""), kWriteTextOk);
  EXPECT_TRUE(std::filesystem::exists("empty.txt"));
}

TEST(WriteTextFile, OpenFailuresGive253) {
  std::filesystem::create_directory("adir");
  EXPECT_EQ(WriteTextFile("adir", "x"), kWriteTextOpenFailed);
  std::ofstream("plainfile") << "x";
  EXPECT_EQ(WriteTextFile("plainfile/below.txt", "x"), kWriteTextOpenFailed);
}

TEST(WriteTextFile, HeldFileIsRetriedThenGivesUp) {
  const std::string path = "held.txt";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "old", 3), 3);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_EQ(WriteTextFile(path, "new", {3, 50}), kWriteTextOpenFailed);
  EXPECT_EQ(vela_test::ReadFileText(path), "old");  // a held file is left alone
  // Released during the retries: the write goes through.
  std::thread release([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    close(fd);
  });
  EXPECT_EQ(WriteTextFile(path, "new"), kWriteTextOk);
  release.join();
  EXPECT_EQ(vela_test::ReadFileText(path), "new");
}

TEST(WriteTextFile, ShortAndFailedWrites) {
  // A file size limit makes the write stop early (254) or fail at once (255).
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int short_rc = WriteTextFile("short.txt", "0123456789");
  small.rlim_cur = 0;
  setrlimit(RLIMIT_FSIZE, &small);
  const int failed_rc = WriteTextFile("failed.txt", "0123456789");
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(short_rc, kWriteTextShort);
  EXPECT_EQ(failed_rc, kWriteTextFailed);
}

TEST(SurveySave, NameRules) {
  EXPECT_EQ(ApplyReportFileExtension("report.dat"), "report.dat.txt");
  EXPECT_EQ(ApplyReportFileExtension("report.TXT"), "report.TXT");
  EXPECT_EQ(ApplyReportFileExtension("my.txt.bak"), "my.txt.bak");
  EXPECT_EQ(ApplyReportFileExtension("report.Txt"), "report.Txt.txt");
  std::tm t{};
  t.tm_year = 119;
  t.tm_mon = 0;
  t.tm_mday = 30;
  EXPECT_EQ(ProposeSurveyReportPath("/home/u/Desktop", t), "/home/u/Desktop/survey-params-20190130.txt");
}

TEST(SurveySave, SavesTheReportBytes) {
  std::string written;
  EXPECT_EQ(SaveSurveyReport("out/report.dat", "お客様名： 佐藤\r\n", &written), kWriteTextOk);
  EXPECT_EQ(written, "out/report.dat.txt");
  EXPECT_EQ(vela_test::ReadFileText(written), "お客様名： 佐藤\r\n");
}

TEST(SurveySave, DesktopFolderFromUserDirs) {
  std::filesystem::create_directories("cfg");
  std::ofstream("cfg/user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  setenv("XDG_CONFIG_HOME", "cfg", 1);
  setenv("HOME", "/home/tech", 1);
  unsetenv("XDG_DESKTOP_DIR");
  EXPECT_EQ(DesktopFolder(), "/home/tech/Schreibtisch");
  std::filesystem::remove("cfg/user-dirs.dirs");
  EXPECT_EQ(DesktopFolder(), "/home/tech/Desktop");
}

}  // namespace
