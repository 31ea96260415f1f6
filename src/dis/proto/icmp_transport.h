// The ICMP transport steps on one descriptor: open a raw socket with the time to
// live, send the message under the descriptor's identifier, receive, close.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/proto/icmp_cb.h"
#include "dis/proto/icmp_message.h"

// Raw socket for the peer's family with the descriptor's TTL; state OPENED and the
// open time. -1 (logged) on failure.
KEX_RESULT ICMPTransport_Open(TICMPCommDesc* desc);
// Sets msg's identifier to the descriptor's, builds and sends it; state REQ_SENT.
// A send that would block counts as sent. -1 (logged) on failure.
KEX_RESULT ICMPTransport_Send(TICMPCommDesc* desc, TICMPMessage* msg);
// KEX_E_TIMEDOUT past the time limit; else one packet (up to 128 bytes) into the
// receive buffer: its length, KEX_E_WOULDBLOCK when none waits, -1 on failure.
int ICMPTransport_Recv(TICMPCommDesc* desc);
// Closes the socket; state CLOSED.
KEX_RESULT ICMPTransport_Close(TICMPCommDesc* desc);
