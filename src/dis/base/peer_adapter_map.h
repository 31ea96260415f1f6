// The process-wide map from adapter name "{ifname}" to its hardware address
// (6 bytes + 2 zero bytes) and interface index, filled once at start-up.
#pragma once

#include <cstdint>

// Fills the map from getifaddrs (AF_PACKET entries). A duplicate name logs WARN
// "Failed to add adapter info. Ignored."; a failed listing leaves the map empty and
// still succeeds. False only on memory shortage.
bool kexDeviceMakeAdapterMapPeer();
// Empties the map (shutdown and tests).
void kexDeviceClearAdapterMapPeer();

// Takes "{...}" (first "{" to the first "}" after it) from deviceName, looks it up
// and copies the 8 stored bytes to mac8. 0 found, -1 no braces or no adapter,
// KEX_E_INVAL for null arguments.
int kexDeviceGetMacAddrPeer(const char* deviceName, uint8_t* mac8);
// Interface index of "{...}" in deviceName, or -1.
int kexDeviceGetIfIndexPeer(const char* deviceName);

// The pcap device name of a NIC ID: the text between the first "{" and the next
// "}" ("\\Device\\NPF_{eth0}" -> "eth0"); a name without braces is used as given.
// Writes at most size bytes including the terminator; false when it does not fit.
bool kexDevicePcapNamePeer(const char* nicId, char* out, int size);
