// SNMP PDUs: an agent's answer decoded by Net-SNMP and kept by the session's
// response callback (identifiers as numbers, values as Net-SNMP prints them).
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dis/base/peer_init.h"
#include "dis/proto/snmp_session.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  static const bool started = fuzz::StartPlatformQuietly();
  if (!started || size > 65507) return 0;
  static TString* community = String_NewCS("public");
  TNetAddr peer{};
  peer.type = KEX_NETADDR_IPV4;
  peer.address[0] = 127;
  peer.address[3] = 1;
  TSnmpSession* session = SnmpSession_New(SNMP_VERSION_V2C, SNMP_MSG_TYPE_GET, &peer, community);
  if (session == nullptr) return 0;
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
  std::vector<u_char> bytes(data, data + size);  // Net-SNMP's parser takes a writable buffer
  size_t length = bytes.size();
  if (snmp_pdu_parse(pdu, bytes.data(), &length) == 0)
    SnmpSession_ResponseCallback(NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE, nullptr, 0, pdu, session);
  snmp_free_pdu(pdu);
  TSnmpSession_Delete(session);
  return 0;
}
