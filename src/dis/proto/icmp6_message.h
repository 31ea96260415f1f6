// TIcmp6Message: what one ICMPv6 frame heard on the link says about a neighbour:
// echo replies, router and neighbour solicitations and advertisements (the
// neighbour discovery messages), each read through the bounds-checked reader
// from an Ethernet frame carrying IPv6 without extension headers. The lengths a
// frame states are checked against the bytes it has, never trusted; neighbour
// discovery that did not stay on the link (hop limit below 255) is refused.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"

enum : uint8_t {
  KEX_ICMP6_ECHO_REQUEST = 128,
  KEX_ICMP6_ECHO_REPLY = 129,
  KEX_ICMP6_ROUTER_SOLICIT = 133,
  KEX_ICMP6_ROUTER_ADVERT = 134,
  KEX_ICMP6_NEIGHBOR_SOLICIT = 135,
  KEX_ICMP6_NEIGHBOR_ADVERT = 136,
};

enum : uint8_t {
  KEX_ICMP6_NA_ROUTER = 0x80,     // neighbour advertisement flags (first byte)
  KEX_ICMP6_NA_SOLICITED = 0x40,
  KEX_ICMP6_NA_OVERRIDE = 0x20,
};

enum : int32_t {
  KEX_ICMP6_ND_OPTION_LIMIT = 32,  // options read of one message at most
};

struct TIcmp6Message {
  uint8_t type;
  uint8_t code;
  uint8_t etherSrc[6];    // the frame's Ethernet source
  TNetAddr srcAddr;       // IPv6 source (may be :: for duplicate address detection)
  TNetAddr dstAddr;       // IPv6 destination
  bool hasTarget;         // neighbour solicitation and advertisement
  TNetAddr target;
  bool hasLinkAddr;       // the source (RS, RA, NS) or target (NA) link-layer address option
  uint8_t linkAddr[6];
  uint8_t flags;          // advertisement flags: KEX_ICMP6_NA_... (NA), M/O bits (RA)
  uint16_t echoId;        // echo identifier and sequence (echo messages)
  uint16_t echoSeq;
};

// Reads the frame (Ethernet header, then IPv6). KEX_E_OK with *out filled;
// KEX_E_IGNORED for a frame that is not ICMPv6 or a message of another type;
// KEX_E_INVAL for a malformed one (short, a stated length beyond the frame, an
// option of length 0, neighbour discovery with a hop limit other than 255 or a
// code other than 0). Never reads outside [frame, frame + length).
KEX_RESULT Icmp6Message_ReadFrame(const uint8_t* frame, int32_t length, TIcmp6Message* out);

// The neighbour the message reveals: its MAC and one of its IPv6 addresses.
// Echo replies and solicitations tell their sender (a duplicate address check
// from :: tells the address being claimed); advertisements tell their target
// with the target's link-layer address. False when it reveals none: an echo
// request, an advertisement without the override flag (a proxy's or an
// anycast answer), a multicast, unspecified or loopback address, a group or
// zero MAC.
bool Icmp6Message_Neighbor(const TIcmp6Message* message, uint8_t mac[6], TNetAddr* addr);

// True for the kinds of address a device is listed under: global unicast and
// unique local (fc00::/7) addresses; false for link-local (fe80::/10) and the rest.
bool KexIpv6_IsRoutable(const TNetAddr* addr);
// fe80::/10.
bool KexIpv6_IsLinkLocal(const TNetAddr* addr);
// A unicast address a neighbour may hold: not ::, ::1, multicast (ff00::/8) or
// an IPv4-mapped one.
bool KexIpv6_IsNeighborUnicast(const TNetAddr* addr);
