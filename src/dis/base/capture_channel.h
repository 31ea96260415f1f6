// TKexCaptureChannel: one live capture per interface, shared by subscriptions.
// Each subscription has its own filter (compiled by libpcap, run in user space on
// every frame), its own bounded queue of matching frames and its own snap length;
// frames are sent through the channel's handle. The channel opens with the first
// subscription of its interface and closes with the last. All functions lock the
// registry of channels and subscriptions, so any thread may call them.
#pragma once

#include <pcap/pcap.h>

#include <cstdint>

#include "dis/base/peer_types.h"

enum : int {
  KEX_CHANNEL_SNAPLEN = 2048,   // bytes the channel captures of each frame
  KEX_CHANNEL_PUMP_BATCH = 256  // frames one read moves out of the capture at most
};

// Subscribes to the channel of deviceName (a NIC ID holding "{name}" or a plain
// device name), opening the channel when it is the interface's first subscriber.
// snaplen: bytes kept of each frame (1..KEX_CHANNEL_SNAPLEN); queueLimit: frames
// held at most. A full queue drops the newest frames, with one WARN per
// subscription, so the oldest (the first answers) stay. The subscription admits
// no frame until its filter is set. Handle, or -1 with errbuf (PCAP_ERRBUF_SIZE
// bytes) holding the reason; nothing is logged.
KEX_HANDLE kexChannelSubscribePeer(const char* deviceName, int snaplen, int queueLimit, char* errbuf);

// Ends a subscription; the last one of a channel closes its capture. No-op for an
// unknown handle.
void kexChannelUnsubscribePeer(KEX_HANDLE handle);

// The channel's link type (DLT_...), or -1 for an unknown handle.
int kexChannelLinkTypePeer(KEX_HANDLE handle);

// The interface's IPv4 netmask as libpcap looks it up (kept once found). False
// with errbuf filled when the look-up fails or the handle is unknown.
bool kexChannelNetmaskPeer(KEX_HANDLE handle, uint32_t* netmask, char* errbuf);

// Installs a copy of a compiled program as the subscription's filter, replacing
// any earlier one; frames still waiting in the capture are matched against it.
// False for an unknown handle or an empty program.
bool kexChannelSetFilterPeer(KEX_HANDLE handle, const struct bpf_program* program);

// Pumps the channel (up to KEX_CHANNEL_PUMP_BATCH frames, each handed to every
// subscription whose filter admits it, in arrival order), then takes the
// subscription's next frame into buf: bytes copied (at most size, frames are
// already cut to the snap length), KEX_E_WOULDBLOCK when none waits, KEX_E_EOF
// when the capture has ended, -1 when it failed or the handle is unknown.
int kexChannelReadPeer(KEX_HANDLE handle, uint8_t* buf, int size);

// Sends one frame through the channel's capture. The channel's other
// subscriptions see it as they would see it from another sender (the kernel does
// not hand a packet socket its own frames, except on a loopback interface).
// 0 when sent; libpcap's failure code (negative) with errbuf filled otherwise;
// -1 for an unknown handle.
int kexChannelSendPeer(KEX_HANDLE handle, const uint8_t* frame, int length, char* errbuf);

// Open channels and subscriptions (for tests and leak checks).
int kexChannelCountPeer();
int kexChannelSubscriptionCountPeer();
