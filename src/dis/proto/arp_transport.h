// The ARP transport steps on one communication descriptor: open a capture on the
// adapter, send the request frame, receive the reply frame, close.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/proto/arp_cb.h"
#include "dis/proto/arp_message.h"

// Opens the capture on the device (a pcap name or a NIC ID holding "{name}");
// state OPENED and the open time. KEX_E_NOMEM when the capture cannot be opened.
KEX_RESULT ARPTransport_Open(TARPCommDesc* desc, const char* deviceName);
// Builds and sends the request; state REQ_SENT and KEX_E_OK. KEX_E_ILLSTAT unless
// OPENED; KEX_E_TIMEDOUT (state ERROR) past the time limit; -1 (state ERROR) when
// the frame cannot be built or sent whole.
KEX_RESULT ARPTransport_Send(TARPCommDesc* desc, const TARPMessage* msg);
// Takes one captured reply into the descriptor's receive buffer: its length (state
// RSP_RECEIVED) and *frame pointing at it; KEX_E_WOULDBLOCK or KEX_E_IOSLEEP while
// none came; KEX_E_TIMEDOUT (state ERROR) past the time limit; KEX_E_ILLSTAT unless
// REQ_SENT; -1 on a capture failure.
int ARPTransport_Recv(TARPCommDesc* desc, const uint8_t** frame);
// Closes the capture handle (when open); state CLOSED.
KEX_RESULT ARPTransport_Close(TARPCommDesc* desc);
