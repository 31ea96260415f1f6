// TIcmp6Packet: an ICMPv6 echo or neighbour discovery frame heard on the
// segment, as the packet parser hands it to the listener.
#pragma once

#include "dis/proto/icmp6_message.h"
#include "dis/proto/packet.h"

struct TIcmp6Packet : TPacket {
  TIcmp6Message message;
};
