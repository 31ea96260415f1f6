// A busy LAN: tv sends a burst of multicast chatter to a port nobody listens to,
// with SSDP announcements and DHCP (BOOTP) requests of interest among it, while
// the packet reader and parser run on pc's interface under the host drive. Every
// frame of interest is decoded, nothing is dropped, and the chatter never leaves
// the kernel (pc's interface received it; the capture did not take it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "dis/base/poll_host.h"
#include "dis/proto/dis_base_drive.h"
#include "dis/proto/packet_dhcp.h"
#include "dis/proto/packet_ssdp.h"
#include "dis_lab_util.h"

namespace {

constexpr int kChatter = 3000;
constexpr int kInterest = 20;  // of each kind

// Sent from tv: argv tag, tv's address, chatter count, count of each kind of interest.
const char kSender[] = R"(import socket, struct, sys
tag, src, chatter, interest = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
m = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
m.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(src))
m.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
b = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
b.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
b.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
b.bind((src, 68))
def bootp(n):
    mac = bytes([2, 0x76, 0x62, 0x75, 0, n])
    fixed = struct.pack("!BBBBIHH4s4s4s4s16s64s128s", 1, 1, 6, 0, 0x76000000 + n, 0, 0x8000,
                        bytes(4), bytes(4), bytes(4), bytes(4), mac, b"", b"")
    host = ("burst-%s-%d" % (tag, n)).encode()
    return fixed + bytes([99, 130, 83, 99, 12, len(host)]) + host + bytes([60, 10]) + b"vela-burst" + bytes([255])
every = chatter // interest
for i in range(chatter):
    m.sendto(b"chatter %d " % i + b"x" * 200, ("239.255.0.77", 5004))
    if i % every == every // 2:
        n = i // every
        notify = ("NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: urn:vela-burst\r\n"
                  "NTS: ssdp:alive\r\nUSN: uuid:%s-%d\r\n\r\n" % (tag, n))
        m.sendto(notify.encode(), ("239.255.255.250", 1900))
        b.sendto(bootp(n), ("255.255.255.255", 67))
)";

struct Heard {
  std::string tag;
  std::set<std::string> ssdp, dhcp;
};

std::string Text(const TString* s) { return s == nullptr ? "" : std::string(s->data, static_cast<size_t>(s->length)); }

void OnPacket(const TPacket* p, void* data) {
  auto* heard = static_cast<Heard*>(data);
  if (TPacket_Type(p) == KEX_PACKET_TYPE_SSDP) {
    const std::string body = Text(TSsdpPacket_HttpBody(static_cast<const TSsdpPacket*>(p)));
    const size_t at = body.find("USN: uuid:" + heard->tag + "-");
    if (at != std::string::npos) heard->ssdp.insert(body.substr(at, body.find('\r', at) - at));
  } else if (TPacket_Type(p) == KEX_PACKET_TYPE_DHCP) {
    const std::string host = Text(TDhcpPacket_HostName(static_cast<const TDhcpPacket*>(p)));
    if (host.rfind("burst-" + heard->tag + "-", 0) == 0) heard->dhcp.insert(host);
  }
}

uint64_t ReceivedFrames(const std::string& ifname) {
  std::ifstream in("/sys/class/net/" + ifname + "/statistics/rx_packets");
  uint64_t n = 0;
  in >> n;
  return n;
}

TEST(BusyLanLab, FramesOfInterestSurviveABurstOfChatterThatNeverLeavesTheKernel) {
  REQUIRE_LAB();
  const std::string ifname = dislab::Fact("pc", "if");
  TDisBase* base = DisBase_New();
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(KEX_E_OK, TDisPacketReader_Open(base->packetReader, ("\\Device\\NPF_{" + ifname + "}").c_str()));
  Heard heard;
  heard.tag = std::to_string(getpid());
  TDisPacketParser_SetPacketNotifyCallback(base->packetParser, OnPacket, &heard);
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TDisBaseDrive_StartPacketRead(drive);
  host.RunUntil(nullptr, 200);  // the lab's own chatter so far is read
  TKexChannelCounters before{};
  TPacketReader_Counters(base->packetReader->reader, &before);
  const uint64_t rxBefore = ReceivedFrames(ifname);

  const std::string script = "/tmp/vela-busy-lan-" + heard.tag + ".py";
  {
    std::ofstream out(script);
    out << kSender;
  }
  const char* lab = getenv("VELA_LAB_NAME");
  const std::string cmd = std::string(VELA_SOURCE_DIR) + "/tools/lab/household exec --name " +
                          (lab != nullptr ? lab : "") + " tv -- python3 " + script + " " + heard.tag + " " +
                          dislab::Fact("tv", "ip") + " " + std::to_string(kChatter) + " " +
                          std::to_string(kInterest) + " >/dev/null 2>&1 &";
  ASSERT_EQ(0, system(cmd.c_str()));
  const bool all = host.RunUntil(
      [&] { return heard.ssdp.size() == kInterest && heard.dhcp.size() == kInterest; }, 60000);
  host.RunUntil(nullptr, 300);  // what else came is read too
  unlink(script.c_str());
  EXPECT_TRUE(all) << "ssdp " << heard.ssdp.size() << ", dhcp " << heard.dhcp.size() << " of " << kInterest;

  TKexChannelCounters after{};
  TPacketReader_Counters(base->packetReader->reader, &after);
  EXPECT_GE(ReceivedFrames(ifname) - rxBefore, static_cast<uint64_t>(kChatter)) << "the chatter reached pc";
  EXPECT_LT(after.captured - before.captured, static_cast<uint64_t>(kChatter / 4))
      << "the kernel kept the chatter from the capture";
  EXPECT_EQ(after.queueDrops + after.kernelDrops, 0u);
  EXPECT_EQ(TPacketParser_DropCount(base->packetParser->parser), 0u);
  TDisBaseDrive_Delete(drive);
  TDisBase_Delete(base);
}

}  // namespace
