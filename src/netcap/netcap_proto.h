// The wire protocol between vela-netcap and the process that started it: one
// message per SOCK_SEQPACKET record over a socketpair(AF_UNIX). Both ends run on
// one machine, so integers travel in host byte order; every reserved byte is 0.
//
//   helper -> parent  NETCAP_MSG_HELLO    once, first, after privileges are dropped
//     [0] type  [1..3] 0  [4..7] link type (1: Ethernet)  [8..11] snap length
//     [12..17] the interface's MAC  [18..19] 0                         (20 bytes)
//   helper -> parent  NETCAP_MSG_FRAME    one captured frame
//     [0] type  [1..3] 0  [4..7] length on the wire  [8..15] seconds (int64)
//     [16..19] microseconds  [20..] the captured bytes (at most the snap length)
//   helper -> parent  NETCAP_MSG_REFUSED  a frame to send that was not sent
//     [0] type  [1] NetcapVerdict  [2..3] 0  [4..7] the frame's length  (8 bytes)
//   helper -> parent  NETCAP_MSG_STATS    frames lost before the parent saw them, at
//     most once a second and only when a count grew; counts since the helper started
//     [0] type  [1..3] 0  [4..7] dropped by the kernel (full capture buffer)
//     [8..11] dropped by the helper (the parent's queue was full)  [12..19] 0
//                                                                     (20 bytes)
//   parent -> helper  NETCAP_MSG_SEND     one frame to send as it stands
//     [0] type  [1..3] 0  [4..] the Ethernet frame
//
// Sending is fire and forget: a frame that is put on the wire gets no answer, one
// that is not gets NETCAP_MSG_REFUSED (best effort: dropped when the parent's
// receive queue is full). Captured frames are dropped, never queued, while the
// parent does not read. The parent ends the helper by closing its end (an empty
// record ends it too: on a SEQPACKET socket the two look the same).
//
// Starting it: vela-netcap --interface NAME --fd N, N the helper's end of the
// pair (inherited, not close-on-exec); the parent keeps the other end and waits
// for HELLO before it sends. The helper also ends when its parent dies: the
// kernel's parent-death signal follows the *thread* that forked it, so fork it
// from a thread that lives as long as the helper is wanted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vela {

enum : uint8_t {
  NETCAP_MSG_HELLO = 1,
  NETCAP_MSG_FRAME = 2,
  NETCAP_MSG_REFUSED = 3,
  NETCAP_MSG_SEND = 4,
  NETCAP_MSG_STATS = 5,
};

enum : uint32_t {
  NETCAP_LINKTYPE_ETHERNET = 1,  // DLT_EN10MB
  NETCAP_SNAPLEN = 2048,
  NETCAP_HELLO_SIZE = 20,
  NETCAP_FRAME_HEADER_SIZE = 20,
  NETCAP_REFUSED_SIZE = 8,
  NETCAP_SEND_HEADER_SIZE = 4,
  NETCAP_STATS_SIZE = 20,
  NETCAP_STATS_MS = 1000,  // the helper reads its drop counts this often
  // The largest message either side sends; a receive buffer of this size never truncates.
  NETCAP_MAX_MESSAGE = NETCAP_FRAME_HEADER_SIZE + NETCAP_SNAPLEN,
};

// Why a frame to send was not sent (NETCAP_MSG_REFUSED byte 1); 0 is never sent.
enum NetcapVerdict : uint8_t {
  NETCAP_FRAME_OK = 0,
  NETCAP_FRAME_SIZE = 1,          // outside the size of its kind, or padded with other than zeros
  NETCAP_FRAME_ETHERTYPE = 2,     // neither ARP nor IPv4 (VLAN tags, IPv6, 802.3 lengths...)
  NETCAP_FRAME_SOURCE_MAC = 3,    // Ethernet source or ARP sender not the interface's MAC
  NETCAP_FRAME_ARP = 4,           // not an Ethernet/IPv4 ARP request asking for an unknown MAC
  NETCAP_FRAME_IPV4 = 5,          // IPv4 header malformed, fragmented or lengths inconsistent
  NETCAP_FRAME_PROTOCOL = 6,      // IPv4 but not TCP
  NETCAP_FRAME_TCP_FLAGS = 7,     // TCP but not a bare SYN (other flags, an ACK number, urgent data)
  NETCAP_FRAME_TCP_PAYLOAD = 8,   // TCP segment carrying data
  NETCAP_FRAME_DESTINATION = 9,   // ARP not broadcast; TCP to a group or zero MAC, or outside the subnets
  NETCAP_MESSAGE_INVALID = 10,    // not a well-formed NETCAP_MSG_SEND
  NETCAP_SEND_FAILED = 11,        // allowed, but the interface did not take it
  NETCAP_FRAME_SOURCE_IP = 12,    // ARP sender or IPv4 source not one of the interface's addresses
  NETCAP_FRAME_OPTIONS = 13,      // IPv4 or TCP options
  NETCAP_FRAME_RATE = 14,         // allowed, but beyond the send budget (NETCAP_SEND_RATE)
};

// A decoded message; `frame` points into the decoded buffer.
struct NetcapMessage {
  uint8_t type = 0;
  // HELLO
  uint32_t linkType = 0;
  uint32_t snapLen = 0;
  uint8_t mac[6] = {};
  // FRAME
  uint32_t wireLength = 0;
  int64_t seconds = 0;
  uint32_t microseconds = 0;
  // REFUSED
  NetcapVerdict verdict = NETCAP_FRAME_OK;
  uint32_t refusedLength = 0;
  // STATS (running counts; 32-bit, they wrap)
  uint32_t kernelDropped = 0;
  uint32_t helperDropped = 0;
  // FRAME and SEND
  const uint8_t* frame = nullptr;
  size_t frameLength = 0;
};

// Encoders: write one message into out and return its length, or 0 when out is
// too small or an argument is out of range (a FRAME longer than NETCAP_SNAPLEN).
size_t NetcapEncodeHello(uint8_t* out, size_t size, const uint8_t mac[6], uint32_t linkType,
                         uint32_t snapLen);
size_t NetcapEncodeFrame(uint8_t* out, size_t size, uint32_t wireLength, int64_t seconds,
                         uint32_t microseconds, const uint8_t* frame, size_t length);
size_t NetcapEncodeRefused(uint8_t* out, size_t size, NetcapVerdict verdict, uint32_t length);
size_t NetcapEncodeStats(uint8_t* out, size_t size, uint32_t kernelDropped, uint32_t helperDropped);
size_t NetcapEncodeSend(uint8_t* out, size_t size, const uint8_t* frame, size_t length);

// Decodes one message. False for an unknown type, a wrong length for the type,
// non-zero reserved bytes or a FRAME beyond NETCAP_SNAPLEN; out is then untouched.
bool NetcapDecode(const uint8_t* message, size_t length, NetcapMessage* out);

// "NETCAP_FRAME_SIZE" etc.; "NETCAP_<Unknown>" for other values.
const char* NetcapVerdictName(NetcapVerdict verdict);

}  // namespace vela
