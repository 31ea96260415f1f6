// The diagnostic channel: threshold, the file sink's modes and refusals, the
// default path, and whole lines from many threads.
#include "diag/diag_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace vela {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

unsigned ModeOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

// Each test starts on standard error at the default threshold and leaves it so.
class DiagLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseDiagFile();
    SetDiagThreshold(DiagLevel::kWarning);
    dir_ = fs::absolute("diag_log_test").string();
    fs::remove_all(dir_);
    fs::create_directory(dir_);
  }
  void TearDown() override {
    CloseDiagFile();
    SetDiagThreshold(DiagLevel::kWarning);
    fs::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(DiagLogTest, ThresholdDropsLinesAboveItAndDefaultsToWarning) {
  EXPECT_EQ(DiagThreshold(), DiagLevel::kWarning);
  const std::string path = dir_ + "/t.log";
  std::string error;
  ASSERT_TRUE(OpenDiagFile(path, &error)) << error;
  Diag(DiagLevel::kError, "error %d", 1);
  Diag(DiagLevel::kWarning, "warning %s", "two");
  Diag(DiagLevel::kInfo, "info dropped");
  Diag(DiagLevel::kVerbose, "verbose dropped");
  SetDiagThreshold(DiagLevel::kVerbose);
  EXPECT_TRUE(DiagEnabled(DiagLevel::kVerbose));
  Diag(DiagLevel::kVerbose, "verbose kept");
  SetDiagThreshold(DiagLevel::kError);
  EXPECT_FALSE(DiagEnabled(DiagLevel::kWarning));
  Diag(DiagLevel::kWarning, "warning dropped");
  CloseDiagFile();
  const std::vector<std::string> lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 3u);
  const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ (ERROR|WARN|VERBOSE) .*)");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, stamp)) << line;
  EXPECT_NE(lines[0].find(" ERROR error 1"), std::string::npos);
  EXPECT_NE(lines[1].find(" WARN warning two"), std::string::npos);
  EXPECT_NE(lines[2].find(" VERBOSE verbose kept"), std::string::npos);
}

TEST_F(DiagLogTest, FileAndNewFoldersArePrivateAndAppendedTo) {
  const std::string path = dir_ + "/a/b/vela.log";
  std::string error;
  ASSERT_TRUE(OpenDiagFile(path, &error)) << error;
  Diag(DiagLevel::kError, "first");
  EXPECT_EQ(ModeOf(dir_ + "/a"), 0700u);
  EXPECT_EQ(ModeOf(dir_ + "/a/b"), 0700u);
  EXPECT_EQ(ModeOf(path), 0600u);
  // A second open (a second run) appends; a wider mode left behind is narrowed.
  chmod(path.c_str(), 0644);
  ASSERT_TRUE(OpenDiagFile(path, &error)) << error;
  Diag(DiagLevel::kError, "second\r\n");
  CloseDiagFile();
  EXPECT_EQ(ModeOf(path), 0600u);
  const std::vector<std::string> lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("first"), std::string::npos);
  EXPECT_EQ(lines[1].substr(lines[1].size() - 6), "second");
}

TEST_F(DiagLogTest, RefusalsGiveTheReasonAndKeepTheChannel) {
  std::ofstream(dir_ + "/victim") << "must stay\n";
  fs::create_symlink(dir_ + "/victim", dir_ + "/link.log");
  fs::create_directory(dir_ + "/folder.log");
  std::ofstream(dir_ + "/plain") << "";
  mkfifo((dir_ + "/fifo.log").c_str(), 0600);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {dir_ + "/link.log", "Too many levels of symbolic links"},
      {dir_ + "/folder.log", "Is a directory"},
      {dir_ + "/plain/under/x.log", "Not a directory"},
      {dir_ + "/fifo.log", "fifo.log: "},  // no reader: ENXIO; with one: not a regular file
      {"", "no log file name"},
  };
  const std::string good = dir_ + "/good.log";
  std::string error;
  ASSERT_TRUE(OpenDiagFile(good, &error)) << error;
  for (const Case& c : cases) {
    error.clear();
    EXPECT_FALSE(OpenDiagFile(c.path, &error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
  }
  Diag(DiagLevel::kError, "still here");
  CloseDiagFile();
  EXPECT_EQ(ReadLines(dir_ + "/victim"), std::vector<std::string>{"must stay"});
  const std::vector<std::string> lines = ReadLines(good);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("still here"), std::string::npos);
}

TEST_F(DiagLogTest, ControlCharactersInsideALineAreShownNotObeyed) {
  const std::string path = dir_ + "/c.log";
  std::string error;
  ASSERT_TRUE(OpenDiagFile(path, &error)) << error;
  Diag(DiagLevel::kError, "250 ok\r\nFAKE LINE\x1b[2J\x7f\tend%s", "\n");
  const std::string huge(100000, 'x');
  Diag(DiagLevel::kError, "%s", huge.c_str());
  CloseDiagFile();
  const std::vector<std::string> lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(lines[0].find("250")), "250 ok\\x0d\\x0aFAKE LINE\\x1b[2J\\x7f\tend");
  EXPECT_GT(lines[1].size(), 16000u);  // cut, but whole
  EXPECT_LT(lines[1].size(), 17000u);
}

TEST_F(DiagLogTest, DefaultPathFollowsXdgStateHomeThenHome) {
  const char* old_state = getenv("XDG_STATE_HOME");
  const char* old_home = getenv("HOME");
  const std::string saved_state = old_state ? old_state : "";
  const std::string saved_home = old_home ? old_home : "";
  struct Case {
    const char* state;  // null: unset
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/x/state", "/h", "/x/state/vela/vela-survey.log"},
      {"/x/state/", "/h", "/x/state/vela/vela-survey.log"},
      {"relative", "/h", "/h/.local/state/vela/vela-survey.log"},  // ignored when relative
      {"", "/h", "/h/.local/state/vela/vela-survey.log"},
      {nullptr, "/h", "/h/.local/state/vela/vela-survey.log"},
  };
  for (const Case& c : cases) {
    if (c.state) setenv("XDG_STATE_HOME", c.state, 1); else unsetenv("XDG_STATE_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(DefaultDiagFilePath(), c.expected) << (c.state ? c.state : "(unset)");
  }
  if (old_state) setenv("XDG_STATE_HOME", saved_state.c_str(), 1); else unsetenv("XDG_STATE_HOME");
  if (old_home) setenv("HOME", saved_home.c_str(), 1); else unsetenv("HOME");
}

// An argument that itself logs must not deadlock, and lines of many threads
// are never mixed.
const char* LoggingArgument() {
  Diag(DiagLevel::kError, "inner");
  return "outer";
}

TEST_F(DiagLogTest, ManyThreadsAndLoggingArgumentsGiveWholeLines) {
  const std::string path = dir_ + "/m.log";
  std::string error;
  ASSERT_TRUE(OpenDiagFile(path, &error)) << error;
  Diag(DiagLevel::kError, "value=[%s]", LoggingArgument());
  const std::string tail(3000, 't');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &tail] {
      for (int i = 0; i < 300; ++i) Diag(DiagLevel::kWarning, "thread=[%d] i=[%d] %s", t, i, tail.c_str());
    });
  for (auto& thread : threads) thread.join();
  CloseDiagFile();
  const std::vector<std::string> lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 2u + 1200u);
  EXPECT_NE(lines[0].find("ERROR inner"), std::string::npos);
  EXPECT_NE(lines[1].find("ERROR value=[outer]"), std::string::npos);
  const std::regex whole(R"(\S+ WARN thread=\[\d\] i=\[\d+\] t{3000})");
  for (size_t i = 2; i < lines.size(); ++i) ASSERT_TRUE(std::regex_match(lines[i], whole)) << lines[i].substr(0, 80);
}

TEST_F(DiagLogTest, StandardErrorShowsTheTextAlone) {
  testing::internal::CaptureStderr();
  Diag(DiagLevel::kWarning, "plain %s", "text");
  Diag(DiagLevel::kVerbose, "not shown");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain text\n");
}

}  // namespace
}  // namespace vela
