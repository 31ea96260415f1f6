// Capability check through libcap, the capture helper as the alternative, and a
// trial pcap_open_live.
#include "diag/capture_check.h"

#include <pcap/pcap.h>

#include <cstdio>

#include "diag/diag_log.h"
#include "dis/base/peer_netcap.h"
#include "dis/base/peer_privilege.h"

namespace vela {

bool HasNetworkCapabilities() {
  if (kexHasCapturePrivilegePeer()) return true;
  Diag(DiagLevel::kVerbose, "HasNetworkCapabilities: CAP_NET_RAW or CAP_NET_ADMIN missing");
  return false;
}

bool CanCaptureFrames(std::string* reason) {
  return HasNetworkCapabilities() || kexNetcapUsablePeer(reason);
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
