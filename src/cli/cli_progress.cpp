// The stage lines and the live progress line of vela-survey-cli.
#include "cli/cli_progress.h"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace vela {

CliProgress::CliProgress(FILE* out) : out_(out), live_(isatty(fileno(out)) == 1) {}

void CliProgress::Stage(const std::string& title) {
  Clear();
  fprintf(out_, "== %s ==\n", title.c_str());
  fflush(out_);
}

void CliProgress::Line(const std::string& text) {
  Clear();
  // The report's texts end their lines with CR LF; the terminal wants LF.
  std::string lines;
  lines.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') lines += text[i];
  if (lines.empty() || lines.back() != '\n') lines += '\n';
  fputs(lines.c_str(), out_);
  fflush(out_);
}

void CliProgress::Show(const std::string& text) {
  if (!live_) return;
  fputs(drawn_ ? "\r\033[K" : "", out_);
  fputs(text.c_str(), out_);
  fflush(out_);
  drawn_ = true;
}

void CliProgress::Clear() {
  if (live_ && drawn_) {
    fputs("\r\033[K", out_);
    fflush(out_);
  }
  drawn_ = false;
}

bool CliProgress::Wait(const std::function<bool()>& done, const std::string& label,
                       const std::atomic<bool>& interrupted, const std::function<void(int ms)>& pause) {
  static const char kSpinner[] = "|/-\\";
  const auto start = std::chrono::steady_clock::now();
  for (unsigned tick = 0;; ++tick) {
    if (done()) break;
    if (interrupted.load()) {
      Clear();
      return false;
    }
    if (live_ && tick % 5 == 0) {
      const auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
      Show(std::string(1, kSpinner[(tick / 5) % 4]) + " " + label + " " + std::to_string(seconds) + " 秒");
    }
    if (pause) {
      pause(100);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  Clear();
  return true;
}

}  // namespace vela
