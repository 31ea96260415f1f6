// The scanner base and the TCP connect scanner: a full connection attempt
// whose socket is closed (reset) as soon as the outcome is known.
#include "dis/proto/port_scanner.h"

#include <unistd.h>

#include <cstdlib>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/peer_tcp.h"

namespace {

void CloseSocket(TPortScanner* scanner) {
  if (scanner->descriptor >= 0) close(static_cast<int>(scanner->descriptor));
  scanner->descriptor = -1;
}

void TcpPortScanner_Release(TPortScanner* scanner) {
  if (scanner == nullptr) return;
  CloseSocket(scanner);
  free(scanner);
}

bool LimitPassed(const TPortScanner* scanner) {
  return static_cast<int32_t>(kexGetTickCountPeer() - scanner->startTime) > scanner->timeLimit;
}

}  // namespace

bool TPortScanner_Initialize(TPortScanner* scanner, const TNetAddr* remote, uint16_t port, TPortScannerScan scan,
                             TPortScannerRelease release) {
  if (scanner == nullptr || remote == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TPortScanner_Initialize", "Invalid argument.");
    return false;
  }
  if (scan == nullptr || release == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TPortScanner_Initialize", "Invalid handler.");
    return false;
  }
  scanner->remoteAddr = *remote;
  scanner->remotePort = port;
  scanner->timeLimit = PORT_SCAN_TIME_LIMIT_MS;
  scanner->startTime = 0;
  scanner->scan = scan;
  scanner->release = release;
  scanner->descriptor = -1;
  scanner->stat = PORT_SCAN_STAT_NOT_STARTED;
  return true;
}

KEX_RESULT TPortScanner_GetRemoteAddrPort(const TPortScanner* scanner, TNetAddr* addr, uint16_t* port) {
  if (scanner == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TPortScanner_GetRemoteAddrPort", "Invalid argument.");
    return KEX_E_INVAL;
  }
  if (addr == nullptr && port == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TPortScanner_GetRemoteAddrPort", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (addr != nullptr) *addr = scanner->remoteAddr;
  if (port != nullptr) *port = scanner->remotePort;
  return KEX_E_OK;
}

KEX_RESULT TPortScanner_Scan(TPortScanner* scanner) {
  if (scanner == nullptr || scanner->scan == nullptr) return KEX_E_INVAL;
  return scanner->scan(scanner);
}

void TPortScanner_Release(TPortScanner* scanner) {
  if (scanner != nullptr && scanner->release != nullptr) scanner->release(scanner);
}

KEX_RESULT TPortScanner_SetTimeLimit(TPortScanner* scanner, int32_t ms) {
  if (scanner == nullptr || ms < 1) return KEX_E_INVAL;
  scanner->timeLimit = ms;
  return KEX_E_OK;
}

bool TPortScanner_WentUnanswered(const TPortScanner* scanner) {
  return scanner != nullptr && scanner->stat == PORT_SCAN_STAT_TIMEDOUT;
}

bool TTcpPortScanner_Initialize(TTcpPortScanner* scanner, const TNetAddr* remote, uint16_t port) {
  if (scanner == nullptr ||
      !TPortScanner_Initialize(&scanner->base, remote, port, TTcpPortScanner_Scan, TcpPortScanner_Release)) {
    KEX_LOG(KEX_LOG_ERROR, "TTcpPortScanner_Initialize", "TPortScanner_Initialize");
    return false;
  }
  return true;
}

TTcpPortScanner* TcpPortScanner_New(const TNetAddr* remote, uint16_t port) {
  auto* scanner = static_cast<TTcpPortScanner*>(calloc(1, sizeof(TTcpPortScanner)));
  if (scanner == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TcpPortScanner_New", "memory shortage.");
    return nullptr;
  }
  if (!TTcpPortScanner_Initialize(scanner, remote, port)) {
    free(scanner);
    return nullptr;
  }
  return scanner;
}

KEX_RESULT TTcpPortScanner_Open(TTcpPortScanner* scanner) {
  if (scanner == nullptr) return KEX_E_INVAL;
  int sock = kexTcpServerOpenPeer(scanner->base.remoteAddr.type);
  if (sock < 0) {
    KEX_LOG(KEX_LOG_ERROR, "TTcpPortScanner_Open", "Failed to open TCP socket.");
    return KEX_E_GENERIC;
  }
  scanner->base.descriptor = sock;
  return KEX_E_OK;
}

KEX_RESULT TTcpPortScanner_Scan(TPortScanner* scanner) {
  if (scanner == nullptr) return KEX_E_INVAL;
  switch (scanner->stat) {
    case PORT_SCAN_STAT_NOT_STARTED: {
      if (TTcpPortScanner_Open(reinterpret_cast<TTcpPortScanner*>(scanner)) != KEX_E_OK) {
        scanner->stat = PORT_SCAN_STAT_FAILED;
        return KEX_E_GENERIC;
      }
      int rc = kexTcpConnectPeer(static_cast<int>(scanner->descriptor), &scanner->remoteAddr, scanner->remotePort);
      if (rc == 0) {
        scanner->stat = PORT_SCAN_STAT_CONNECTED;
        CloseSocket(scanner);
        return KEX_E_OK;
      }
      if (rc == KEX_E_IOSLEEP) {
        scanner->stat = PORT_SCAN_STAT_CONNECTING;
        scanner->startTime = kexGetTickCountPeer();
        return KEX_E_WOULDBLOCK;
      }
      scanner->stat = PORT_SCAN_STAT_FAILED;
      CloseSocket(scanner);
      return KEX_E_GENERIC;
    }
    case PORT_SCAN_STAT_CONNECTING: {
      int rc = kexTcpIsConnectedPeer(static_cast<int>(scanner->descriptor));
      if (rc == 1 || rc == KEX_E_IOSLEEP) {
        if (LimitPassed(scanner)) {
          scanner->stat = PORT_SCAN_STAT_TIMEDOUT;
          CloseSocket(scanner);
          return KEX_E_TIMEDOUT;
        }
        if (rc == KEX_E_IOSLEEP) return KEX_E_WOULDBLOCK;
        scanner->stat = PORT_SCAN_STAT_CONNECTED;
        CloseSocket(scanner);
        return KEX_E_OK;
      }
      scanner->stat = PORT_SCAN_STAT_FAILED;
      CloseSocket(scanner);
      return KEX_E_GENERIC;
    }
    case PORT_SCAN_STAT_CONNECTED:
      return KEX_E_OK;
    case PORT_SCAN_STAT_TIMEDOUT:
      return KEX_E_TIMEDOUT;
    case PORT_SCAN_STAT_FAILED:
      return KEX_E_GENERIC;
    default:
      return KEX_E_ILLSTAT;
  }
}
