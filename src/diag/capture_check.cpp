// Capability check through the capget system call and a trial pcap_open_live.
#include "diag/capture_check.h"

#include <linux/capability.h>
#include <pcap/pcap.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "diag/diag_log.h"

namespace vela {

namespace {

bool HasEffective(const __user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3], int capability) {
  int word = capability / 32;
  unsigned bit = 1u << (capability % 32);
  return (data[word].effective & bit) != 0;
}

}  // namespace

bool HasNetworkCapabilities() {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  header.pid = 0;
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) {
    Diag(DiagLevel::kWarning, "HasNetworkCapabilities: capget failed: %s", strerror(errno));
    return false;
  }
  bool raw = HasEffective(data, CAP_NET_RAW);
  bool admin = HasEffective(data, CAP_NET_ADMIN);
  if (!raw || !admin) {
    Diag(DiagLevel::kVerbose, "HasNetworkCapabilities: CAP_NET_RAW %s, CAP_NET_ADMIN %s", raw ? "held" : "missing",
             admin ? "held" : "missing");
  }
  return raw && admin;
}

bool CanCaptureLive(const std::string& interface_name, std::string* error) {
  char reason[PCAP_ERRBUF_SIZE] = "";
  if (interface_name.empty()) {
    snprintf(reason, sizeof reason, "no interface given");
  } else {
    pcap_t* capture = pcap_open_live(interface_name.c_str(), 65535, 0, 100, reason);
    if (capture != nullptr) {
      pcap_close(capture);
      return true;
    }
  }
  Diag(DiagLevel::kVerbose, "CanCaptureLive: %s: %s", interface_name.c_str(), reason);
  if (error != nullptr) *error = reason;
  return false;
}

}  // namespace vela
