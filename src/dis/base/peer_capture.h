// The capture reader for passive listening: one live capture on the selected
// adapter, filtered to ARP, DHCP (67/68), SSDP (to 1900) and NetBIOS datagrams (138).
#pragma once

#include <cstdint>

#include "dis/base/peer_types.h"

enum : int { KEX_PACKET_READER_BUFSIZE = 2048 };

// Opens deviceName (a pcap device, or a NIC ID holding "{name}"): snapshot 2048,
// promiscuous, 1 ms time-out, Ethernet only, with the passive filter installed.
// Handle or -1 (null name: WARN "Invalid argument.").
KEX_HANDLE kexPacketReaderOpenPeer(const char* deviceName);
// Next frame into buf (KEX_PACKET_READER_BUFSIZE bytes): its length (capped),
// KEX_E_WOULDBLOCK on time-out, KEX_E_EOF when no more frames will come, -1 on
// failure, KEX_E_INVAL for a null buffer.
int kexPacketReaderReadPeer(KEX_HANDLE handle, uint8_t* buf);
// Breaks any capture loop and closes the handle (no-op for -1).
void kexPacketReaderClosePeer(KEX_HANDLE handle);
