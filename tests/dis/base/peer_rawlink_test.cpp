// The capture side of the peer layer without touching a real interface: devices
// that do not exist, unregistered handles, filters compiled without a capture, the
// adapter map read from this machine's interface list, and the NIC ID form.
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>

#include <cstring>
#include <string>

#include "dis/base/kex_result.h"
#include "dis/base/peer_adapter_map.h"
#include "dis/base/peer_capture.h"
#include "dis/base/peer_rawlink.h"
#include "dis/proto/packet_test_frames.h"
#include "log_capture.h"

namespace {

bool LogHasPrefix(LogCapture& log, const std::string& level, const std::string& function,
                  const std::string& prefix) {
  for (const std::string& line : log.Lines()) {
    if (line.find(" " + level + " " + function + ":(") == std::string::npos) continue;
    size_t sep = line.find("); ");
    if (sep != std::string::npos && line.compare(sep + 3, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

TEST(PeerRawLink, OpeningAMissingDeviceFailsWithPcapMessage) {
  LogCapture log;
  EXPECT_EQ(KEX_INVALID_HANDLE, kexArpOpenPeer("\\Device\\NPF_{vela-nodev0}"));
  EXPECT_TRUE(LogHasPrefix(log, "ERROR", "kexRawOpenPeer", "pcap_open_live : vela-nodev0"));
  EXPECT_EQ(0, kexRawRegistryCountPeer());
}

TEST(PeerRawLink, UnregisteredHandlesAreRefused) {
  uint8_t frame[64] = {0};
  KEX_HANDLE bogus = 0x1000;
  EXPECT_EQ(-1, kexRawSendPeer(bogus, frame, sizeof frame));
  EXPECT_EQ(-1, kexArpSendToPeer(bogus, frame, sizeof frame));
  EXPECT_EQ(-1, kexRawRecvPeer(bogus, frame, sizeof frame));
}

TEST(PeerRawLink, FiltersAreBuiltFromTheFirstFrame) {
  const KEX_HANDLE h = 0x1000;  // not a subscription
  const uint8_t sip[4] = {192, 168, 77, 10}, tip[4] = {192, 168, 77, 20};
  packet_frames::Frame arp = packet_frames::Arp(1, packet_frames::kPhoneMac, sip, tip);
  TKexRawEntry arpEntry{KEX_RAW_KIND_ARP, 0, 0xffffff00};
  // Too short for the addresses the filter needs.
  EXPECT_FALSE(kexSetFilterPeer(h, arp.data(), 41, &arpEntry));
  TKexRawEntry other{1, 0, 0};
  EXPECT_FALSE(kexSetFilterPeer(h, arp.data(), static_cast<int>(arp.size()), &other));
  TKexRawEntry synEntry{KEX_RAW_KIND_TCP_SYN, 0, 0};
  EXPECT_FALSE(kexSetFilterPeer(h, arp.data(), 53, &synEntry));
  // The filter text compiles; a handle that is not registered then refuses to
  // install it, which is the installation failure path.
  {
    LogCapture log;
    EXPECT_FALSE(kexSetFilterPeer(h, arp.data(), static_cast<int>(arp.size()), &arpEntry));
    EXPECT_TRUE(log.Has("ERROR", "kexSetFilterPeer", "error pcap_setfilter"));
  }
  {
    LogCapture log;
    EXPECT_FALSE(kexSetFilterPeer(h, arp.data(), 60, &synEntry));
    EXPECT_TRUE(log.Has("ERROR", "kexSetFilterPeer", "error pcap_setfilter"));
  }
}

TEST(PeerCapture, ReaderRefusesNullAndMissingDevices) {
  {
    LogCapture log;
    EXPECT_EQ(KEX_INVALID_HANDLE, kexPacketReaderOpenPeer(nullptr));
    EXPECT_TRUE(log.Has("WARN", "kexPacketReaderOpenPeer", "Invalid argument."));
  }
  EXPECT_EQ(KEX_INVALID_HANDLE, kexPacketReaderOpenPeer("\\Device\\NPF_{vela-nodev0}"));
  uint8_t buf[KEX_PACKET_READER_BUFSIZE];
  EXPECT_EQ(KEX_E_INVAL, kexPacketReaderReadPeer(KEX_INVALID_HANDLE, buf));
  EXPECT_EQ(KEX_E_INVAL, kexPacketReaderReadPeer(0x1000, nullptr));
  kexPacketReaderClosePeer(KEX_INVALID_HANDLE);  // no-op
}

TEST(PeerAdapterMap, LooksUpTheBracedNameOfEveryLink) {
  kexDeviceClearAdapterMapPeer();
  ASSERT_TRUE(kexDeviceMakeAdapterMapPeer());
  struct ifaddrs* list = nullptr;
  ASSERT_EQ(0, getifaddrs(&list));
  int checked = 0;
  for (struct ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
    if (ifa->ifa_addr == nullptr || ifa->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(ifa->ifa_addr);
    std::string nicId = std::string("\\Device\\NPF_{") + ifa->ifa_name + "}";
    uint8_t mac[8];
    std::memset(mac, 0xEE, sizeof mac);
    ASSERT_EQ(0, kexDeviceGetMacAddrPeer(nicId.c_str(), mac)) << nicId;
    EXPECT_EQ(0, std::memcmp(mac, ll->sll_addr, ll->sll_halen < 6 ? ll->sll_halen : 6));
    EXPECT_EQ(0, mac[6]);
    EXPECT_EQ(0, mac[7]);
    EXPECT_EQ(ll->sll_ifindex, kexDeviceGetIfIndexPeer(nicId.c_str()));
    ++checked;
  }
  freeifaddrs(list);
  EXPECT_GT(checked, 0);

  uint8_t mac[8];
  EXPECT_EQ(-1, kexDeviceGetMacAddrPeer("lo", mac));                  // no braces
  EXPECT_EQ(-1, kexDeviceGetMacAddrPeer("{lo", mac));                 // no closing brace
  EXPECT_EQ(-1, kexDeviceGetMacAddrPeer("\\Device\\NPF_{vela-nodev0}", mac));
  EXPECT_EQ(KEX_E_INVAL, kexDeviceGetMacAddrPeer(nullptr, mac));
  EXPECT_EQ(KEX_E_INVAL, kexDeviceGetMacAddrPeer("{lo}", nullptr));

  // A second fill finds every name present already.
  {
    LogCapture log;
    EXPECT_TRUE(kexDeviceMakeAdapterMapPeer());
    EXPECT_TRUE(log.Has("WARN", "kexDeviceMakeAdapterMapPeer", "Failed to add adapter info. Ignored."));
  }
  kexDeviceClearAdapterMapPeer();
  EXPECT_EQ(-1, kexDeviceGetMacAddrPeer("{lo}", mac));
}

TEST(PeerAdapterMap, PcapNameIsTheTextInBraces) {
  char out[32];
  ASSERT_TRUE(kexDevicePcapNamePeer("\\Device\\NPF_{eth0}", out, sizeof out));
  EXPECT_STREQ("eth0", out);
  ASSERT_TRUE(kexDevicePcapNamePeer("wlan0", out, sizeof out));
  EXPECT_STREQ("wlan0", out);
  EXPECT_FALSE(kexDevicePcapNamePeer("\\Device\\NPF_{eth0}", out, 4));
  EXPECT_FALSE(kexDevicePcapNamePeer(nullptr, out, sizeof out));
}

}  // namespace
