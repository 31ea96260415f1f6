// The capture reader for passive listening: a subscription on the capture channel
// of the selected adapter, filtered to ARP, DHCP (67/68), SSDP (to 1900),
// NetBIOS datagrams (138), mDNS (to 5353), WS-Discovery (to 3702) and ICMPv6 echo
// replies and neighbour discovery (the IPv6 neighbours).
#pragma once

#include <cstdint>

#include "dis/base/capture_channel.h"
#include "dis/base/peer_types.h"

enum : int {
  KEX_PACKET_READER_BUFSIZE = 2048,
  // Frames waiting for the reader at most; a full queue drops the newest, as a
  // full capture buffer does.
  KEX_PACKET_READER_QUEUE_LIMIT = 1024,
};

// Subscribes to the channel of deviceName (a pcap device, or a NIC ID holding
// "{name}"; promiscuous, never blocking), snapshot 2048, Ethernet only, with the
// passive filter. Handle or -1 (null name: WARN "Invalid argument."; a channel
// that cannot be opened: no log line; ERROR "pcap_datalink", "pcap_lookupnet",
// "pcap_compile" or "pcap_setfilter").
KEX_HANDLE kexPacketReaderOpenPeer(const char* deviceName);
// Next frame into buf (KEX_PACKET_READER_BUFSIZE bytes): its length (capped),
// KEX_E_WOULDBLOCK when none is waiting, KEX_E_EOF when no more frames will come,
// -1 on failure, KEX_E_INVAL for a null buffer or handle.
int kexPacketReaderReadPeer(KEX_HANDLE handle, uint8_t* buf);
// A descriptor that polls readable while frames wait for the reader (see
// kexChannelSelectableFdPeer), or -1.
int kexPacketReaderSelectableFdPeer(KEX_HANDLE handle, int* requiredPollMs);
// The reader's frame and drop counts; false for -1 or a closed reader.
bool kexPacketReaderCountersPeer(KEX_HANDLE handle, TKexChannelCounters* counters);
// Ends the reader's subscription (no-op for -1).
void kexPacketReaderClosePeer(KEX_HANDLE handle);
