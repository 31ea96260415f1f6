// The log facility: line shape, level names, the file name and its reuse, and
// the result-code names.
#include "dis/base/kex_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "dis/base/kex_result.h"
#include "fake_clock.h"
#include "log_capture.h"

namespace {

// The default folder of the log: the state folder that the test's main points
// into the test's working directory.
std::string StateLog(const std::string& name) { return std::string(getenv("XDG_STATE_HOME")) + "/vela/" + name; }

TEST(KexLog, LineIsStampLevelFunctionLineMessage) {
  LogCapture log;
  ASSERT_FALSE(log.FileName().empty());
  const int line = __LINE__ + 1;
  KEX_LOG(KEX_LOG_ERROR, "TDisBase_Initialize", "%s", "DisTimer_New");
  KEX_LOG(KEX_LOG_INFO, "Func", "state changed; [%s]->[%s]", "A", "B");
  std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d{10} ERROR TDisBase_Initialize:\(\d+\); DisTimer_New)")))
      << lines[0];
  EXPECT_NE(lines[0].find(":(" + std::to_string(line) + "); "), std::string::npos);
  EXPECT_EQ(lines[1].substr(10), " INFO Func:(" + std::to_string(line + 1) + "); state changed; [A]->[B]");
}

TEST(KexLog, LevelNamesIncludingUnknownAndEmptyMessage) {
  struct Case {
    uint32_t level;
    const char* name;
  };
  const Case cases[] = {{KEX_LOG_DEBUG, "DEBUG"}, {KEX_LOG_INFO, "INFO"},   {KEX_LOG_WARN, "WARN"},
                        {KEX_LOG_ERROR, "ERROR"}, {KEX_LOG_FATAL, "FATAL"}, {3, "---"},
                        {0, "---"},               {32, "---"}};
  LogCapture log;
  for (const Case& c : cases) {
    EXPECT_STREQ(KexLog_LevelName(c.level), c.name);
    KEX_LOG(c.level, "F", "%s", "");
  }
  std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(R"(\d{10} )" + std::string(cases[i].name) + R"( F:\(\d+\); )")))
        << lines[i];
  }
}

TEST(KexLog, FileNamedAfterTheClockAndEmptiedWhenTheNameRepeats) {
  FakeClock clock(1234567);
  {
    LogCapture first;
    EXPECT_EQ(first.FileName(), StateLog("libdis_0001234567.log"));
    KEX_LOG(KEX_LOG_WARN, "F", "first run");
    ASSERT_EQ(first.Lines().size(), 1u);
  }
  {
    LogCapture again;  // same millisecond: the old file is emptied
    KEX_LOG(KEX_LOG_WARN, "F", "second run");
    std::vector<std::string> lines = again.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "0001234567 WARN F:(" + std::to_string(__LINE__ - 3) + "); second run");
  }
  clock.Set(1234568);
  LogCapture other;
  EXPECT_EQ(other.FileName(), StateLog("libdis_0001234568.log"));
  EXPECT_TRUE(std::filesystem::exists(StateLog("libdis_0001234567.log")));
}

TEST(KexLog, ClosedLogStillAcceptsLinesAndLongPiecesAreCut) {
  KexLog_Close();
  EXPECT_EQ(KexLog_FileName(), nullptr);
  KEX_LOG(KEX_LOG_WARN, "F", "nobody writes this to a file");
  LogCapture log;
  std::string big(5000, 'x');
  KEX_LOG(KEX_LOG_INFO, "F", "%s", big.c_str());
  std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  size_t sep = lines[0].find("); ");
  EXPECT_EQ(lines[0].size() - sep - 3, 3071u);
}

TEST(KexLog, OpenFailsWhenTheFileCannotBeCreated) {
  FakeClock clock(777);
  std::filesystem::create_directories(StateLog("libdis_0000000777.log"));  // a directory blocks the name
  EXPECT_FALSE(KexLog_Open());
  EXPECT_EQ(KexLog_FileName(), nullptr);
}

// A function that logs, used as an argument of another log line.
const char* LoggingName() {
  KEX_LOG(KEX_LOG_INFO, "Inner", "asked for the name");
  return "outer-argument";
}

TEST(KexLog, AnArgumentThatLogsNeitherDeadlocksNorSplitsLines) {
  LogCapture log;
  KEX_LOG(KEX_LOG_WARN, "Outer", "value=[%s]", LoggingName());
  std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" INFO Inner:("), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" WARN Outer:("), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("); value=[outer-argument]"), std::string::npos) << lines[1];
}

TEST(KexLog, LinesOfManyThreadsStayWhole) {
  LogCapture log;
  KexLog_SetDebuggerChannel(false);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) KEX_LOG(KEX_LOG_INFO, "T", "thread=[%d] i=[%d] %s", t, i, "tail");
    });
  for (auto& th : threads) th.join();
  KexLog_SetDebuggerChannel(true);
  std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 800u);
  for (const std::string& line : lines)
    ASSERT_TRUE(std::regex_match(line, std::regex(R"(\d{10} INFO T:\(\d+\); thread=\[\d\] i=\[\d+\] tail)"))) << line;
}

TEST(KexLog, ClockPastTwoToTheThirtyOnePrintsUnsigned) {
  FakeClock clock(3000000000u);  // about 34.7 days of uptime
  LogCapture log;
  EXPECT_EQ(log.FileName(), StateLog("libdis_3000000000.log"));
  KEX_LOG(KEX_LOG_INFO, "F", "late");
  std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 11), "3000000000 ");
}

TEST(KexLog, FileIsCloseOnExecAndNeverWrittenThroughALink) {
  FakeClock clock(4242);
  std::ofstream("victim.txt") << "must stay";
  std::filesystem::create_directories(StateLog(""));
  std::filesystem::create_symlink(std::filesystem::absolute("victim.txt"), StateLog("libdis_0000004242.log"));
  EXPECT_FALSE(KexLog_Open());
  std::ifstream in("victim.txt");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "must stay");
  std::filesystem::remove(StateLog("libdis_0000004242.log"));

  ASSERT_TRUE(KexLog_Open());
  KEX_LOG(KEX_LOG_INFO, "F", "the first line creates the file");
  const auto path = std::filesystem::absolute(KexLog_FileName());
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec) != path) continue;
    ++found;
    EXPECT_TRUE(fcntl(std::stoi(entry.path().filename().string()), F_GETFD) & FD_CLOEXEC);
  }
  EXPECT_EQ(found, 1);
  KexLog_Close();
}

TEST(KexLog, FileIsCreatedByTheFirstLineInTheChosenFolder) {
  FakeClock clock(5150);
  std::filesystem::create_directory("logs");
  kexLogSetFolder("logs/");
  ASSERT_TRUE(KexLog_Open());
  EXPECT_STREQ(KexLog_FileName(), "logs/libdis_0000005150.log");
  KexLog_Close();
  EXPECT_FALSE(std::filesystem::exists("logs/libdis_0000005150.log")) << "nothing logged, no file";

  // A file left by an earlier run with the same name is emptied at once.
  const auto size = [] { return std::filesystem::file_size("logs/libdis_0000005150.log"); };
  std::ofstream("logs/libdis_0000005150.log") << "old run\n";
  ASSERT_TRUE(KexLog_Open());
  EXPECT_EQ(size(), 0u);
  KEX_LOG(KEX_LOG_WARN, "F", "new run");
  KexLog_Close();
  std::ifstream in("logs/libdis_0000005150.log");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "0000005150 WARN F:(" + std::to_string(__LINE__ - 4) + "); new run\n");
  EXPECT_FALSE(std::filesystem::exists("libdis_0000005150.log"));

  std::ofstream("plain-file") << "";
  for (const char* folder : {"missing", "plain-file"}) {
    kexLogSetFolder(folder);
    EXPECT_FALSE(KexLog_Open()) << folder;
    EXPECT_EQ(KexLog_FileName(), nullptr);
  }
  kexLogSetFolder(nullptr);
  ASSERT_TRUE(KexLog_Open());
  EXPECT_EQ(KexLog_FileName(), StateLog("libdis_0000005150.log"));
  KexLog_Close();
}

// Without a chosen folder the log goes to the private state folder, never the
// working folder, and is readable by its owner alone; device texts in a line
// are escaped; with no usable state folder the run goes on without a file.
TEST(KexLog, DefaultFolderIsPrivateAndLinesAreEscaped) {
  FakeClock clock(6160);
  const std::string state = getenv("XDG_STATE_HOME");
  std::filesystem::remove_all(state);
  {
    LogCapture log;
    ASSERT_EQ(log.FileName(), StateLog("libdis_0000006160.log"));
    KEX_LOG(KEX_LOG_INFO, "F", "name=[%s]", "cam\x1b[2J\r\nforged\xc2\x9b\xe2\x80\xae");
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("name=[cam\\x1b[2J\\x0d\\x0aforged\\x9b\\u{202e}]"), std::string::npos) << lines[0];
    EXPECT_EQ(std::filesystem::status(log.FileName()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::filesystem::status(state + "/vela").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_FALSE(std::filesystem::exists("libdis_0000006160.log"));
  }
  std::ofstream(state + "-file") << "";
  setenv("XDG_STATE_HOME", (state + "-file").c_str(), 1);  // a file where the folder should be
  EXPECT_TRUE(KexLog_Open());
  EXPECT_EQ(KexLog_FileName(), nullptr);
  KEX_LOG(KEX_LOG_INFO, "F", "no file to write this to");
  KexLog_Close();
  setenv("XDG_STATE_HOME", state.c_str(), 1);
}

// A front-end whose settings decide holds the lines until it has read them:
// on writes them and what follows, off writes no file at all, and a run that
// never decides leaves none either. A file of the same name is touched only
// when a line is to be written.
TEST(KexLog, HeldLinesAreWrittenOrDroppedAsTheChoiceSays) {
  struct Case {
    const char* name;
    int decision;  // -1: the log closes undecided
    bool fileLeft;
  };
  const Case cases[] = {
      {"on", KEX_LOG_FILE_ON, true},
      {"off", KEX_LOG_FILE_OFF, false},
      {"undecided", -1, false},
  };
  uint32_t tick = 8000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock(++tick);
    KexLog_SetFileChoice(KEX_LOG_FILE_HELD);
    ASSERT_TRUE(KexLog_Open());
    ASSERT_NE(KexLog_FileName(), nullptr);
    const std::string path = KexLog_FileName();
    KEX_LOG(KEX_LOG_INFO, "F", "before the settings");
    EXPECT_FALSE(std::filesystem::exists(path));
    if (c.decision >= 0) KexLog_SetFileChoice(c.decision);
    KEX_LOG(KEX_LOG_INFO, "F", "after the settings");
    KexLog_Close();
    EXPECT_EQ(std::filesystem::exists(path), c.fileLeft);
    if (c.fileLeft) {
      std::ifstream in(path);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_NE(text.find("); before the settings\n"), std::string::npos) << text;
      EXPECT_LT(text.find("before the settings"), text.find("after the settings")) << text;
    }
  }

  // Off from the start: an earlier run's file of the same name stays as it was.
  FakeClock clock(++tick);
  KexLog_SetFileChoice(KEX_LOG_FILE_OFF);
  std::filesystem::create_directories(StateLog(""));
  const std::string earlier = StateLog("libdis_000000" + std::to_string(tick) + ".log");
  std::ofstream(earlier) << "earlier run\n";
  ASSERT_TRUE(KexLog_Open());
  KEX_LOG(KEX_LOG_WARN, "F", "not written");
  KexLog_Close();
  EXPECT_EQ(std::filesystem::file_size(earlier), 12u);
  KexLog_SetFileChoice(KEX_LOG_FILE_ON);
}

TEST(KexResult, NamesCoverTheTableAndUnknownValues) {
  EXPECT_STREQ(Kex_ErrorCodeName(KEX_E_OK), "KEX_E_OK");
  EXPECT_STREQ(Kex_ErrorCodeName(KEX_E_WOULDBLOCK), "KEX_E_WOULDBLOCK");
  EXPECT_STREQ(Kex_ErrorCodeName(KEX_E_INVAL), "KEX_E_INVAL");
  EXPECT_STREQ(Kex_ErrorCodeName(KEX_E_ABORT), "KEX_E_ABORT");
  EXPECT_STREQ(Kex_ErrorCodeName(-10), "KEX_E_NOTSUPPORTED");
  EXPECT_STREQ(Kex_ErrorCodeName(1), "KEX_E_<Unknown>");
  EXPECT_STREQ(Kex_ErrorCodeName(-16), "KEX_E_<Unknown>");
  static const char* const kStates[] = {"S_IDLE", "S_RUN"};
  EXPECT_STREQ(Kex_EnumName(kStates, 2, 1, "S_<Unknown>"), "S_RUN");
  EXPECT_STREQ(Kex_EnumName(kStates, 2, 2, "S_<Unknown>"), "S_<Unknown>");
  EXPECT_STREQ(Kex_EnumName(kStates, 2, -1, "S_<Unknown>"), "S_<Unknown>");
}

}  // namespace
