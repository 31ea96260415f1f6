// The log facility: line shape, level names, the file name and its reuse, and
// the result-code names.
#include "dis/base/kex_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "dis/base/kex_result.h"
#include "fake_clock.h"
#include "log_capture.h"

namespace {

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
    EXPECT_EQ(first.FileName(), "libdis_0001234567.log");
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
  EXPECT_EQ(other.FileName(), "libdis_0001234568.log");
  EXPECT_TRUE(std::filesystem::exists("libdis_0001234567.log"));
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
  std::filesystem::create_directory("libdis_0000000777.log");  // a directory blocks the name
  EXPECT_FALSE(KexLog_Open());
  EXPECT_EQ(KexLog_FileName(), nullptr);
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
