// Small servers on 127.0.0.1 for the HTTP client tests: a scripted socket server
// (one thread, answers each connection with what a handler returns: bytes, a stall,
// an early close) and Python's http.server serving a directory.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vela_test {

// What the scripted server does with one connection.
struct CannedReply {
  std::string bytes;         // sent as they are
  int stallMs = 0;           // then keep the connection open this long (or until stopped)
  int trickleMs = 0;         // non-zero: the body one byte at a time, this far apart
};

class ScriptedServer {
 public:
  using Handler = std::function<CannedReply(const std::string& request)>;

  explicit ScriptedServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(fd_, 16);
    socklen_t len = sizeof(a);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }

  int port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      Serve(c);
      close(c);
    }
  }

  void Serve(int c) {
    std::string request = ReadRequest(c);
    {
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(request);
    }
    CannedReply reply = handler_(request);
    size_t done = 0;
    size_t head = reply.bytes.find("\r\n\r\n");
    head = head == std::string::npos ? 0 : head + 4;
    while (done < reply.bytes.size() && !stop_) {
      size_t chunk = reply.bytes.size() - done;
      if (reply.trickleMs > 0) chunk = done < head ? head - done : 1;
      ssize_t n = send(c, reply.bytes.data() + done, chunk, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
      if (reply.trickleMs > 0 && done > head) std::this_thread::sleep_for(std::chrono::milliseconds(reply.trickleMs));
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.stallMs);
    // Stall until the time is up, the test ends or the client gives up.
    while (!stop_ && std::chrono::steady_clock::now() < until) {
      pollfd p{c, POLLIN, 0};
      char b;
      if (poll(&p, 1, 20) > 0 && recv(c, &b, 1, MSG_PEEK) <= 0) break;
    }
  }

  // Headers and, when announced, the body.
  static std::string ReadRequest(int c) {
    std::string data;
    char buf[4096];
    size_t need = std::string::npos;
    for (;;) {
      size_t end = data.find("\r\n\r\n");
      if (end != std::string::npos && need == std::string::npos) {
        need = end + 4;
        size_t cl = data.find("Content-Length: ");
        if (cl != std::string::npos && cl < end) need += std::stoul(data.substr(cl + 16));
      }
      if (need != std::string::npos && data.size() >= need) return data;
      pollfd p{c, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return data;
      ssize_t n = recv(c, buf, sizeof(buf), 0);
      if (n <= 0) return data;
      data.append(buf, static_cast<size_t>(n));
    }
  }

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> requests_;
};

// A complete HTTP/1.1 answer with Content-Length.
inline std::string HttpAnswer(int status, const std::string& reason, const std::string& body,
                              const std::string& extraHeaders = std::string()) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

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
