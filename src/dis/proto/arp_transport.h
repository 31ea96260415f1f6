// The ARP transport steps on one communication descriptor: attach to the control
// block's reply listener, send the request frame, take the reply that the
// listener matched to it, close; and the pump that matches the listener's
// frames to the descriptors waiting for them.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/peer_types.h"
#include "dis/proto/arp_cb.h"
#include "dis/proto/arp_message.h"

// The link under the listener: by default a capture-channel subscription that
// admits the ARP replies to the address the first request was sent from.
struct TARPLinkOps {
  KEX_HANDLE (*open)(const char* deviceName);
  int (*send)(KEX_HANDLE handle, const uint8_t* frame, int length);  // length when sent
  int (*recv)(KEX_HANDLE handle, uint8_t* buf, int size);  // length, KEX_E_WOULDBLOCK, or < 0
  void (*close)(KEX_HANDLE handle);
};
// Test seam: replaces the link (null restores the capture channel).
void ARPTransport_SetLinkForTest(const TARPLinkOps* ops);

// True when a descriptor for deviceName can attach now: the listener is closed
// or already listens on that device.
bool ARPTransport_CanOpen(const TARPCB* cb, const char* deviceName);
// Attaches the descriptor to the listener on the device (a pcap name or a NIC ID
// holding "{name}"), opening it first when closed; state OPENED and the open
// time. KEX_E_WOULDBLOCK while the listener serves another device; KEX_E_NOMEM
// when the capture cannot be opened.
KEX_RESULT ARPTransport_Open(TARPCommDesc* desc, const char* deviceName);
// Builds and sends the request; state REQ_SENT, the send time, one more try, and
// KEX_E_OK. KEX_E_ILLSTAT unless OPENED; KEX_E_TIMEDOUT (state ERROR) when the
// first request comes past the time limit; -1 (state ERROR) when the frame cannot be built or sent whole.
KEX_RESULT ARPTransport_Send(TARPCommDesc* desc, const TARPMessage* msg);
// True when a request is in flight and its time limit has passed.
bool ARPTransport_Expired(const TARPCommDesc* desc);
// Back to OPENED after a silent wait, so that the request is sent once more.
void ARPTransport_Rearm(TARPCommDesc* desc);
// Takes the reply matched to the descriptor: its length (state RSP_RECEIVED) and
// *frame pointing at it; KEX_E_WOULDBLOCK while none came; KEX_E_TIMEDOUT (state
// ERROR) past the time limit; KEX_E_ILLSTAT unless REQ_SENT.
int ARPTransport_Recv(TARPCommDesc* desc, const uint8_t** frame);
// Detaches from the listener (closing it after the last descriptor); state CLOSED.
KEX_RESULT ARPTransport_Close(TARPCommDesc* desc);
// Reads what the listener captured (a bounded batch) and hands each ARP reply to
// every descriptor waiting for an answer from its sender; returns the number of
// descriptors answered.
int32_t ARPTransport_PumpReplies(TARPCB* cb);
