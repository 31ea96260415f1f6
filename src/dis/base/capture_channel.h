// TKexCaptureChannel: one live capture per interface, shared by subscriptions.
// Each subscription has its own filter (compiled by libpcap, run in user space on
// every frame), its own bounded queue of matching frames and its own snap length;
// the kernel is given the union of the subscriptions' filters, so frames nobody
// asked for never leave it. Frames are sent through the channel's handle and
// reach only the subscriptions that ask for the channel's own frames. Frames
// dropped by the kernel or by a full queue are counted per subscription and
// logged as they grow. The channel opens with the first subscription of its
// interface and closes with the last. All functions lock the registry of
// channels and subscriptions, so any thread may call them.
#pragma once

#include <pcap/pcap.h>

#include <cstdint>

#include "dis/base/peer_types.h"

enum : int {
  KEX_CHANNEL_SNAPLEN = 2048,    // bytes the channel captures of each frame
  KEX_CHANNEL_PUMP_BATCH = 256,  // frames one read moves out of the capture at most
  KEX_CHANNEL_STATS_MS = 1000,   // how often the kernel's drop count is read and logged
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
// kernelText is filter text that admits at least what the program admits: the
// channel adds it to the kernel's filter (the program's own text, or a wider
// one that many subscriptions share); null asks the kernel for every frame.
// False for an unknown handle or an empty program.
bool kexChannelSetFilterPeer(KEX_HANDLE handle, const struct bpf_program* program, const char* kernelText);

enum : uint32_t {
  // The subscription also receives the frames sent through the channel (by any
  // of its subscriptions but itself).
  KEX_CHANNEL_FLAG_OWN_FRAMES = 0x1,
};

// Names the subscription in the log ("passive", ...; at most 31 bytes kept) and
// sets its KEX_CHANNEL_FLAG_... flags. False for an unknown handle.
bool kexChannelSetRolePeer(KEX_HANDLE handle, const char* label, uint32_t flags);

// A descriptor that polls readable while the subscription has a frame to read
// or the capture has frames to hand out (kept by the channel, valid until the
// subscription ends). *requiredPollMs (may be null) is 0 when readiness of the
// descriptor is enough, else the interval at which a reader should also read.
// -1 when there is none (unknown handle, or no descriptor on this system): read
// on a short timer then.
int kexChannelSelectableFdPeer(KEX_HANDLE handle, int* requiredPollMs);

// What happened to the frames of one subscription (or, summed, of every
// subscription the process had).
struct TKexChannelCounters {
  uint64_t captured;     // frames the capture handed to the channel while it was
                         // subscribed (what the kernel filter let through)
  uint64_t admitted;     // frames its filter admitted, queued or dropped
  uint64_t queueDrops;   // admitted frames dropped because its queue was full
  uint64_t kernelDrops;  // frames the kernel dropped on the capture while it was
                         // subscribed (a full kernel buffer; any of them may have been its)
};

// The subscription's counters, the kernel's drops read now (they are also read
// every KEX_CHANNEL_STATS_MS while frames are read, and when a subscription
// ends, and logged when they grew). False for an unknown handle.
bool kexChannelCountersPeer(KEX_HANDLE handle, TKexChannelCounters* counters);
// Every subscription's admitted frames and queue drops since the process
// started, ended ones included, and the frames the kernel dropped on every
// capture (each counted once, not once per subscription).
void kexChannelTotalsPeer(TKexChannelCounters* totals);

// Takes the subscription's next frame into buf; when none is queued, first pumps
// the channel (up to KEX_CHANNEL_PUMP_BATCH frames, each handed to every
// subscription whose filter admits it, in arrival order). Returns the bytes
// copied (at most size, frames are already cut to the snap length),
// KEX_E_WOULDBLOCK when none waits, KEX_E_EOF when the capture has ended, -1
// when it failed or the handle is unknown.
int kexChannelReadPeer(KEX_HANDLE handle, uint8_t* buf, int size);

// Sends one frame through the channel's capture. The channel's other
// subscriptions that ask for its own frames see it as they would see it from
// another sender; the others never do (on a loopback interface the kernel hands
// every capture the frame back, which the channel cannot tell apart).
// 0 when sent; libpcap's failure code (negative) with errbuf filled otherwise;
// -1 for an unknown handle.
int kexChannelSendPeer(KEX_HANDLE handle, const uint8_t* frame, int length, char* errbuf);

// Open channels and subscriptions (for tests and leak checks).
int kexChannelCountPeer();
int kexChannelSubscriptionCountPeer();
