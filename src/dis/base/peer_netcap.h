// The capture helper (vela-netcap) seen from its parent: starting it on an
// interface (finding it and whether it can be used: peer_netcap_path.h),
// exchanging messages with it and ending it. The helper holds the capture
// privilege so this process need not. The messages are those of
// netcap/netcap_proto.h.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "dis/base/peer_netcap_path.h"
#include "netcap/netcap_proto.h"

enum : int {
  KEX_NETCAP_START_MS = 5000,     // how long a starting helper may take to say HELLO
  KEX_NETCAP_STOP_MS = 1000,      // how long an ending helper may take before it is killed
  KEX_NETCAP_ERROR_LINE = 512     // longest line of the helper's standard error kept
};

struct TKexNetcap {
  int socket = -1;  // our end of the socketpair
  int errors = -1;  // read end of the helper's standard error, non-blocking
  pid_t pid = -1;
  uint32_t linkType = 0;
  uint8_t mac[6] = {};
  std::string partialLine;  // the helper's standard error not yet ended by a newline
};

// Starts the helper on the interface (libpcap's name) and waits for its HELLO;
// a helper that is not to be trusted (kexNetcapTrustedPathPeer) is not started.
// The helper is forked by a thread that lives as long as the process, since the
// kernel's parent-death signal follows the forking thread, and runs in a process
// group of its own, so that a terminal's signals (Ctrl-C, Ctrl-Z) reach only
// this process, which ends or stops it. False with errbuf (PCAP_ERRBUF_SIZE
// bytes) holding the reason; nothing is left running then.
bool kexNetcapStartPeer(const char* device, TKexNetcap* helper, char* errbuf);

// Takes the helper's next message without waiting: 1 with message decoded (its
// frame points into buf, which should hold NETCAP_MAX_MESSAGE bytes), 0 when none
// waits, KEX_E_EOF when the helper has ended, -1 on a failure or a message that
// does not decode (errbuf says which). The helper's standard error is logged too.
int kexNetcapReceivePeer(TKexNetcap* helper, uint8_t* buf, size_t size, vela::NetcapMessage* message,
                         char* errbuf);

// Hands the helper one frame to send. 0 when handed over (the helper answers only
// a refusal); -1 with errbuf filled when it could not be.
int kexNetcapSendPeer(TKexNetcap* helper, const uint8_t* frame, int length, char* errbuf);

// Helpers started successfully so far in this process (for tests).
int kexNetcapStartCountPeer();

// Closes our end, which ends the helper, logs its last lines and reaps it (killed
// when it has not ended within KEX_NETCAP_STOP_MS). No-op for a helper not started.
void kexNetcapStopPeer(TKexNetcap* helper);
