// The command runner on harmless local commands: captured output and view
// updates, merged error output, a command that does not exist, cancellation.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <vector>

#include "diag/run_command.h"

using namespace vela;

namespace {

TEST(ToCrLf, AddsCarriageReturnsOnlyWhereMissing) {
  EXPECT_EQ(ToCrLf(""), "");
  EXPECT_EQ(ToCrLf("a\nb\n"), "a\r\nb\r\n");
  EXPECT_EQ(ToCrLf("a\r\nb"), "a\r\nb");
  EXPECT_EQ(ToCrLf("\n\n"), "\r\n\r\n");
}

TEST(RunCommand, CapturesOutputAndShowsItAfterThePrefix) {
  std::vector<std::string> shown;
  std::string output = RunCommand({"echo", "hello", "world"}, "PREFIX>",
                                  [&](const std::string& text) { shown.push_back(text); });
  EXPECT_EQ(output, "hello world\r\n");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "PREFIX>hello world\r\n");
}

TEST(RunCommand, ViewFollowsOutputAsItGrows) {
  std::vector<std::string> shown;
  std::string output = RunCommand({"sh", "-c", "echo one; sleep 0.4; echo two"}, "",
                                  [&](const std::string& text) { shown.push_back(text); });
  EXPECT_EQ(output, "one\r\ntwo\r\n");
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.front(), "one\r\n");
  EXPECT_EQ(shown.back(), "one\r\ntwo\r\n");
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]) << "shown only on change";
}

TEST(RunCommand, ErrorOutputIsCapturedToo) {
  std::string output = RunCommand({"ls", "/no/such/path/for/vela"}, "", nullptr);
  EXPECT_NE(output.find("/no/such/path/for/vela"), std::string::npos) << output;
}

TEST(RunCommand, CommandThatDoesNotExistGivesEmptyOutput) {
  int views = 0;
  EXPECT_EQ(RunCommand({"vela-no-such-command"}, "x", [&](const std::string&) { ++views; }), "");
  EXPECT_EQ(RunCommand({}, "x", nullptr), "");
  EXPECT_EQ(views, 0);
}

TEST(RunCommand, ArgumentsReachTheCommandUnchanged) {
  std::string output = RunCommand({"printf", "[%s]\\n", "a b", "$(id)", "x; touch owned", "*"}, "", nullptr);
  EXPECT_EQ(output, "[a b]\r\n[$(id)]\r\n[x; touch owned]\r\n[*]\r\n");
}

TEST(RunCommand, CancelEndsALongCommandAndKeepsItsOutput) {
  std::atomic<bool> cancel{false};
  std::string output = RunCommand({"sh", "-c", "echo started; exec sleep 60"}, "",
                                  [&](const std::string& text) {
                                    if (text.find("started") != std::string::npos) cancel = true;
                                  },
                                  &cancel);
  EXPECT_EQ(output, "started\r\n");
}

// A host that ignores SIGCHLD has its children reaped by the kernel; the
// runner must still wait for the command's whole output.
TEST(RunCommand, WaitsForTheCommandWhileChildSignalsAreIgnored) {
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &previous), 0);
  std::string output = RunCommand({"sh", "-c", "sleep 0.3; echo late"}, "", nullptr);
  sigaction(SIGCHLD, &previous, nullptr);
  EXPECT_EQ(output, "late\r\n");
}

}  // namespace
