// A tiny scripted mail server for the sender's tests: on the tests' loopback
// server, one script function per accepted connection, plain or with TLS
// (OpenSSL, a certificate the test makes with the openssl command).
#pragma once

#include <sys/socket.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/loopback_server.h"

namespace vela_test {

// A self-signed certificate for 127.0.0.1 (and CN=NAME) in DIR: DIR/NAME.crt, DIR/NAME.key.
inline bool MakeTestCertificate(const std::string& dir, const std::string& name,
                                const std::string& san = "IP:127.0.0.1") {
  const std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                          "-nodes -days 2 -subj /CN=" + name + " -addext subjectAltName=" + san +
                          " -keyout '" + dir + "/" + name + ".key' -out '" + dir + "/" + name +
                          ".crt' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// One accepted connection as the script sees it.
class ScriptConn {
 public:
  ScriptConn(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  // False once the client is gone.
  bool Write(const std::string& s) {
    if (ssl_ != nullptr) return SSL_write(ssl_, s.data(), static_cast<int>(s.size())) > 0;
    return send(fd_, s.data(), s.size(), MSG_NOSIGNAL) > 0;
  }
  void Line(const std::string& s) { Write(s + "\r\n"); }
  // The next line without "\r\n"; false when the peer closed or 5 s passed.
  bool ReadLine(std::string& line) {
    for (;;) {
      size_t pos = buf_.find('\n');
      if (pos != std::string::npos) {
        line = buf_.substr(0, pos);
        buf_.erase(0, pos + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(line);
        return true;
      }
      if ((ssl_ == nullptr || SSL_pending(ssl_) == 0) && !WaitReadable(fd_, 5000)) return false;
      char chunk[4096];
      int n = ssl_ != nullptr ? SSL_read(ssl_, chunk, sizeof chunk)
                              : static_cast<int>(recv(fd_, chunk, sizeof chunk, 0));
      if (n <= 0) return false;
      buf_.append(chunk, static_cast<size_t>(n));
    }
  }
  // Reads the DATA part up to the "." line; the message bytes without it.
  bool ReadData(std::string& data) {
    std::string line;
    while (ReadLine(line)) {
      if (line == ".") return true;
      data += line + "\r\n";
    }
    return false;
  }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  int fd_;
  SSL* ssl_;
  std::string buf_;
  std::vector<std::string> lines_;
};

class ScriptedMailServer {
 public:
  using Script = std::function<void(ScriptConn&, int index)>;

  // CERT/KEY: PEM files for TLS; empty = plain.
  explicit ScriptedMailServer(Script script, const std::string& cert = "", const std::string& key = "")
      : script_(std::move(script)) {
    if (!cert.empty()) {
      ctx_ = SSL_CTX_new(TLS_server_method());
      if (SSL_CTX_use_certificate_file(ctx_, cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
          SSL_CTX_use_PrivateKey_file(ctx_, key.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx_);
        throw std::runtime_error("test certificate");
      }
    }
    server_ = std::make_unique<LoopbackServer>([this](int fd) { Serve(fd); });
  }
  ~ScriptedMailServer() {
    server_.reset();  // stops and joins before the TLS context goes
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
  }
  int Port() const { return server_->Port(); }
  int Connections() {
    WaitIdle();
    return server_->Connections();
  }
  // Waits (with a bound) until every accepted connection has been handled.
  void WaitIdle() { server_->WaitIdle(); }
  // Every line the server read, over all connections.
  std::vector<std::string> Received() {
    WaitIdle();
    std::lock_guard<std::mutex> g(lock_);
    return received_;
  }
  std::vector<std::string> Data() {
    std::lock_guard<std::mutex> g(lock_);
    return data_;
  }
  void AddData(const std::string& d) {
    std::lock_guard<std::mutex> g(lock_);
    data_.push_back(d);
  }

 private:
  void Serve(int fd) {
    const int index = served_++;  // only the server's thread counts
    SSL* ssl = nullptr;
    bool ok = true;
    if (ctx_ != nullptr) {
      ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      ok = SSL_accept(ssl) == 1;
    }
    if (ok) {
      ScriptConn conn(fd, ssl);
      script_(conn, index);
      std::lock_guard<std::mutex> g(lock_);
      received_.insert(received_.end(), conn.Lines().begin(), conn.Lines().end());
    }
    if (ssl != nullptr) {
      if (ok) SSL_shutdown(ssl);
      SSL_free(ssl);
    }
  }

  Script script_;
  SSL_CTX* ctx_ = nullptr;
  int served_ = 0;
  std::mutex lock_;
  std::vector<std::string> received_;
  std::vector<std::string> data_;
  std::unique_ptr<LoopbackServer> server_;  // started last, stopped first
};

// A well-behaved SMTP server script: greeting, EHLO with EHLOTEXT lines, any
// AUTH accepted, envelope accepted, DATA stored, QUIT.
inline ScriptedMailServer::Script GoodSmtp(ScriptedMailServer*& self,
                                       std::vector<std::string> ehlo = {"AUTH LOGIN PLAIN"}) {
  return [&self, ehlo](ScriptConn& c, int) {
    c.Line("220 test ESMTP");
    std::string line;
    while (c.ReadLine(line)) {
      if (line.rfind("EHLO", 0) == 0) {
        c.Line("250-test");
        for (size_t i = 0; i < ehlo.size(); ++i)
          c.Line((i + 1 == ehlo.size() ? "250 " : "250-") + ehlo[i]);
        if (ehlo.empty()) c.Line("250 SIZE 1000000");
      } else if (line == "AUTH CRAM-MD5") {
        c.Line("334 PDEyMzQ1LjY3ODlAdGVzdD4=");  // <12345.6789@test>
      } else if (line == "AUTH LOGIN") {
        c.Line("334 VXNlcm5hbWU6");
        if (!c.ReadLine(line)) return;
        c.Line("334 UGFzc3dvcmQ6");
        if (!c.ReadLine(line)) return;
        c.Line("235 ok");
      } else if (line.rfind("AUTH PLAIN", 0) == 0) {
        c.Line("235 ok");
      } else if (line.rfind("MAIL FROM:", 0) == 0 || line.rfind("RCPT TO:", 0) == 0) {
        c.Line("250 ok");
      } else if (line == "DATA") {
        c.Line("354 go ahead");
        std::string data;
        if (!c.ReadData(data)) return;
        self->AddData(data);
        c.Line("250 queued");
      } else if (line == "QUIT") {
        c.Line("221 bye");
        return;
      } else {
        // the answer to the CRAM-MD5 challenge
        c.Line("235 ok");
      }
    }
  };
}

}  // namespace vela_test
