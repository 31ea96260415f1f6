// Small servers on 127.0.0.1 for the HTTP client tests: a scripted server
// (answers each connection with what a handler returns: bytes, a stall, an
// early close) on the tests' loopback server, and Python's http.server
// serving a directory.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.h"

namespace vela_test {

// What the scripted server does with one connection.
struct CannedReply {
  std::string bytes;         // sent as they are
  int stallMs = 0;           // then keep the connection open this long (or until stopped)
  int trickleMs = 0;         // non-zero: the body one byte at a time, this far apart
};

class ScriptedHttpServer {
 public:
  using Handler = std::function<CannedReply(const std::string& request)>;

  explicit ScriptedHttpServer(Handler handler) : handler_(std::move(handler)) {}

  int port() const { return server_.Port(); }
  std::string url(const std::string& path = "/") const { return server_.Url(path); }
  // Every request read so far (each is kept before it is answered).
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }

 private:
  void Serve(int c) {
    std::string request = ReadHttpRequest(c);
    {
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(request);
    }
    CannedReply reply = handler_(request);
    size_t done = 0;
    size_t head = reply.bytes.find("\r\n\r\n");
    head = head == std::string::npos ? 0 : head + 4;
    while (done < reply.bytes.size() && !ServerStopping()) {
      size_t chunk = reply.bytes.size() - done;
      if (reply.trickleMs > 0) chunk = done < head ? head - done : 1;
      if (!SendAll(c, reply.bytes.substr(done, chunk))) break;
      done += chunk;
      if (reply.trickleMs > 0 && done > head) std::this_thread::sleep_for(std::chrono::milliseconds(reply.trickleMs));
    }
    // Stall until the time is up, the test ends or the client gives up.
    HoldOpen(c, reply.stallMs);
  }

  Handler handler_;
  std::mutex mu_;
  std::vector<std::string> requests_;
  LoopbackServer server_{[this](int fd) { Serve(fd); }};  // last: serves with what is above
};

// python3 -m http.server on 127.0.0.1 serving dir; stopped on destruction.
class PythonHttpServer {
 public:
  explicit PythonHttpServer(const std::string& dir) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 2);  // keep the request log out of the test output
      close(out[0]);
      close(out[1]);
      static const char* script =
          "import functools, http.server, sys\n"
          "h = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
          "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), h)\n"
          "print(s.server_address[1], flush=True)\n"
          "s.serve_forever()\n";
      execl("/usr/bin/python3", "python3", "-c", script, dir.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // Read the port line; the pipe stays open while the server runs.
    std::string line;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    pipe_ = out[0];
    port_ = atoi(line.c_str());
  }
  ~PythonHttpServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (pipe_ >= 0) close(pipe_);
  }
  int port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  pid_t pid_ = -1;
  int pipe_ = -1;
  int port_ = 0;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace vela_test
