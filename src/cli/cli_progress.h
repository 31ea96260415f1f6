// What vela-survey-cli shows on standard output while it works: each stage
// announced once, and on a terminal a live line with the elapsed time that
// the next line of results replaces. Not a terminal: no live line at all.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

namespace vela {

class CliProgress {
 public:
  // Live when OUT is a terminal.
  explicit CliProgress(FILE* out);
  CliProgress(FILE* out, bool live) : out_(out), live_(live) {}

  bool live() const { return live_; }
  // "== TITLE ==", once per stage.
  void Stage(const std::string& title);
  // A line of results (the live line is cleared first).
  void Line(const std::string& text);
  // The live line's text (terminal only).
  void Show(const std::string& text);
  void Clear();

  // Waits until DONE answers true, showing LABEL and the elapsed seconds on
  // a terminal. False when INTERRUPTED became true first. Between two looks
  // it calls PAUSE with 100 ms (unset: sleeps), e.g. to serve a host loop.
  bool Wait(const std::function<bool()>& done, const std::string& label, const std::atomic<bool>& interrupted,
            const std::function<void(int ms)>& pause = {});

 private:
  FILE* out_;
  bool live_;
  bool drawn_ = false;
};

}  // namespace vela
