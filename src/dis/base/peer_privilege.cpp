// The effective capabilities of the process, read through libcap.
#include "dis/base/peer_privilege.h"

#include <sys/capability.h>

bool kexHasCapturePrivilegePeer() {
  cap_t caps = cap_get_proc();
  if (caps == nullptr) return false;
  cap_flag_value_t raw = CAP_CLEAR;
  cap_flag_value_t admin = CAP_CLEAR;
  const bool read = cap_get_flag(caps, CAP_NET_RAW, CAP_EFFECTIVE, &raw) == 0 &&
                    cap_get_flag(caps, CAP_NET_ADMIN, CAP_EFFECTIVE, &admin) == 0;
  cap_free(caps);
  return read && raw == CAP_SET && admin == CAP_SET;
}
