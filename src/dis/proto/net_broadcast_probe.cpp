// The broadcast probe bytes, fixed: the finder only needs to learn which agents
// answer, not what they answer.
#include "dis/proto/net_broadcast_probe.h"

const uint8_t kNetBroadcastProbe[NET_BROADCAST_PROBE_SIZE] = {
    0x30, 0x28,                                            // SEQUENCE, 40 bytes
    0x02, 0x01, 0x00,                                      // version 0 (SNMPv1)
    0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c',              // community "public"
    0xA1, 0x1B,                                            // GetNextRequest, 27 bytes
    0x02, 0x04, 0x00, 0xB7, 0xA0, 0xEC,                    // request id
    0x02, 0x01, 0x00,                                      // error status 0
    0x02, 0x01, 0x00,                                      // error index 0
    0x30, 0x0D,                                            // variable bindings, 13 bytes
    0x30, 0x0B,                                            // one binding, 11 bytes
    0x06, 0x07, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x02,  // OID 1.3.6.1.2.1.1.2
    0x05, 0x00,                                            // NULL value
};
