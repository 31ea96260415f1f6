// TCP and TLS connection of the mail client over BSD sockets and OpenSSL.
#include "report/mail_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "report/mail_errors.h"

namespace vela {
namespace {

constexpr size_t kMaxLine = 1 << 20;  // a reply line longer than this is refused

std::string OpenSslErrorText() {
  unsigned long e = ERR_get_error();
  if (e == 0) return "TLS handshake failed";
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  ERR_clear_error();
  return buf;
}

// Keeps a write to a peer that has gone from raising SIGPIPE in this process:
// SIGPIPE is blocked for the thread during the write and a pending one is taken.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigset_t pipe_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    sigpending(&pending_before_);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_);
  }
  ~SigpipeGuard() {
    if (!sigismember(&pending_before_, SIGPIPE)) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE)) {
        sigset_t pipe_set;
        sigemptyset(&pipe_set);
        sigaddset(&pipe_set, SIGPIPE);
        const timespec zero{0, 0};
        while (sigtimedwait(&pipe_set, nullptr, &zero) == -1 && errno == EINTR) {
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t old_;
  sigset_t pending_before_;
};

void SetSocketTimeouts(int fd, int timeoutMs) {
  timeval tv{};
  tv.tv_sec = timeoutMs / 1000;
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Non-blocking connect bounded by TIMEOUTMS; answers 0 or the error number.
int ConnectWithin(int fd, const sockaddr* addr, socklen_t len, int timeoutMs) {
  int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int err = 0;
  if (connect(fd, addr, len) != 0) {
    if (errno != EINPROGRESS) {
      err = errno;
    } else {
      pollfd p{fd, POLLOUT, 0};
      int n;
      do {
        n = poll(&p, 1, timeoutMs);
      } while (n < 0 && errno == EINTR);
      if (n == 0) {
        err = ETIMEDOUT;
      } else if (n < 0) {
        err = errno;
      } else {
        socklen_t elen = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &elen) != 0) err = errno;
      }
    }
  }
  fcntl(fd, F_SETFL, flags);
  return err;
}

}  // namespace

struct MailSocket::Impl {
  int fd = -1;
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  std::string buffer;  // bytes read but not yet returned as lines

  void StartTls(const std::string& host, const MailSocketOptions& options) {
    if (RAND_status() != 1) RAND_poll();
    ctx = SSL_CTX_new(TLS_client_method());
    if (ctx == nullptr) throw std::runtime_error(OpenSslErrorText());
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    // The system's roots, plus the extra CA file when one is set.
    SSL_CTX_set_default_verify_paths(ctx);
    if (!options.caFile.empty() &&
        SSL_CTX_load_verify_locations(ctx, options.caFile.c_str(), nullptr) != 1)
      throw VerifyError();
    ssl = SSL_new(ctx);
    if (ssl == nullptr) throw std::runtime_error(OpenSslErrorText());
    in6_addr probe;
    const bool is_ip = inet_pton(AF_INET, host.c_str(), &probe) == 1 ||
                       inet_pton(AF_INET6, host.c_str(), &probe) == 1;
    if (is_ip) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
      SSL_set_tlsext_host_name(ssl, host.c_str());
      SSL_set1_host(ssl, host.c_str());
    }
    SSL_set_fd(ssl, fd);
    ERR_clear_error();
    int rc;
    {
      SigpipeGuard guard;
      rc = SSL_connect(ssl);
    }
    if (rc != 1) {
      if (SSL_get_verify_result(ssl) != X509_V_OK) throw VerifyError();
      throw std::runtime_error(OpenSslErrorText());
    }
    X509* peer = SSL_get1_peer_certificate(ssl);
    const bool verified = peer != nullptr && SSL_get_verify_result(ssl) == X509_V_OK;
    X509_free(peer);
    if (!verified) throw VerifyError();
  }

  // Reads more bytes into the buffer; throws on time-out, error or end.
  void Fill() {
    char chunk[4096];
    for (;;) {
      ssize_t n;
      int err = 0;
      if (ssl != nullptr) {
        ERR_clear_error();
        int r = SSL_read(ssl, chunk, sizeof chunk);
        if (r > 0) {
          buffer.append(chunk, static_cast<size_t>(r));
          return;
        }
        int code = SSL_get_error(ssl, r);
        if (code == SSL_ERROR_ZERO_RETURN) throw SocketError("recv", 0);
        err = errno;
        if (code == SSL_ERROR_SYSCALL && err == EINTR) continue;
        throw SocketError("recv", err);
      }
      n = recv(fd, chunk, sizeof chunk, 0);
      if (n > 0) {
        buffer.append(chunk, static_cast<size_t>(n));
        return;
      }
      if (n < 0 && errno == EINTR) continue;
      throw SocketError("recv", n == 0 ? 0 : errno);
    }
  }

  void Release() {
    if (ssl != nullptr) {
      SSL_free(ssl);
      ssl = nullptr;
    }
    if (ctx != nullptr) {
      SSL_CTX_free(ctx);
      ctx = nullptr;
    }
    if (fd >= 0) {
      close(fd);
      fd = -1;
    }
    buffer.clear();
  }
};

MailSocket::MailSocket() : impl_(std::make_unique<Impl>()) {}
MailSocket::~MailSocket() { impl_->Release(); }

void MailSocket::Connect(const std::string& host, int port, const MailSocketOptions& options) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (host.empty() || port <= 0 || port > 65535 ||
      getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || list == nullptr) {
    throw SockAddressError(host + ":" + service);
  }
  int last_error = 0;
  for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    last_error = ConnectWithin(fd, ai->ai_addr, ai->ai_addrlen, options.timeoutMs);
    if (last_error == 0) {
      impl_->fd = fd;
      break;
    }
    close(fd);
  }
  freeaddrinfo(list);
  if (impl_->fd < 0) throw SocketError("connect", last_error);
  // The time-outs hold from the first byte on, so that a silent server or a
  // stalled handshake cannot keep the sender waiting.
  SetSocketTimeouts(impl_->fd, options.timeoutMs);
  if (options.useTls) {
    try {
      impl_->StartTls(host, options);
    } catch (...) {
      impl_->Release();
      throw;
    }
  }
}

void MailSocket::SetTimeouts(int timeoutMs) {
  if (impl_->fd >= 0) SetSocketTimeouts(impl_->fd, timeoutMs);
}

void MailSocket::WriteAll(const std::string& bytes) {
  if (impl_->fd < 0) throw SocketError("send", EBADF);
  SigpipeGuard guard;
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t want = std::min<size_t>(bytes.size() - done, 1 << 20);
    if (impl_->ssl != nullptr) {
      ERR_clear_error();
      int r = SSL_write(impl_->ssl, bytes.data() + done, static_cast<int>(want));
      if (r <= 0) {
        int err = errno;
        if (SSL_get_error(impl_->ssl, r) == SSL_ERROR_SYSCALL && err == EINTR) continue;
        throw SocketError("send", err);
      }
      done += static_cast<size_t>(r);
    } else {
      ssize_t n = send(impl_->fd, bytes.data() + done, want, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw SocketError("send", errno);
      }
      done += static_cast<size_t>(n);
    }
  }
}

std::string MailSocket::ReadLine() {
  if (impl_->fd < 0) throw SocketError("recv", EBADF);
  size_t scanned = 0;
  for (;;) {
    size_t pos = impl_->buffer.find('\n', scanned);
    if (pos != std::string::npos) {
      std::string line = impl_->buffer.substr(0, pos);
      impl_->buffer.erase(0, pos + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    scanned = impl_->buffer.size();
    if (scanned > kMaxLine) throw SocketError("recv", EMSGSIZE);
    impl_->Fill();
  }
}

void MailSocket::Close() { impl_->Release(); }

bool MailSocket::IsOpen() const { return impl_->fd >= 0; }

}  // namespace vela
