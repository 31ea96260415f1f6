// The capture channel on the loopback interface: subscriptions with overlapping
// filters each get their own frames in order and cut at their own snap length, a
// full queue keeps the oldest frames, warns once and counts and tells the drops,
// a reader's descriptor polls readable while frames wait, closing one subscription
// leaves the others working, the last one closes the capture, and threads may
// share the registry. Frames carry a test EtherType and this process's tag, so
// other traffic on lo never matches. Capturing needs CAP_NET_RAW; without it the
// tests that capture are skipped.
#include "dis/base/capture_channel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_result.h"
#include "dis/base/peer_pcap_util.h"
#include "log_capture.h"

namespace {

constexpr uint16_t kTestEtherType = 0x88B5;  // IEEE local experimental
constexpr int kFrameSize = 60;
constexpr int kSeqOffset = 18;  // after the 4-byte tag

uint32_t Tag() { return 0x56000000u | (static_cast<uint32_t>(getpid()) & 0xFFFFFF); }

// A broadcast frame of the test EtherType carrying the tag, a sequence number and
// the sender's lane (for the threads test).
std::vector<uint8_t> TestFrame(uint8_t seq, uint8_t lane = 0) {
  std::vector<uint8_t> f(kFrameSize, 0);
  for (int i = 0; i < 6; ++i) f[i] = 0xFF;
  f[6] = 0x02, f[11] = 0x01;
  f[12] = kTestEtherType >> 8, f[13] = kTestEtherType & 0xFF;
  const uint32_t tag = Tag();
  f[14] = tag >> 24, f[15] = (tag >> 16) & 0xFF, f[16] = (tag >> 8) & 0xFF, f[17] = tag & 0xFF;
  f[kSeqOffset] = seq;
  f[kSeqOffset + 1] = lane;
  return f;
}

// Filter text for this process's test frames plus a condition of the caller's.
std::string TestFilter(const std::string& extra) {
  char text[160];
  std::snprintf(text, sizeof text, "ether proto 0x%04x and ether[14:4] = 0x%08x%s%s", kTestEtherType, Tag(),
                extra.empty() ? "" : " and ", extra.c_str());
  return text;
}

bool SetFilter(KEX_HANDLE h, const std::string& text) {
  struct bpf_program prog;
  char errbuf[PCAP_ERRBUF_SIZE];
  if (!kexPcapCompilePeer(DLT_EN10MB, KEX_CHANNEL_SNAPLEN, text.c_str(), 1, PCAP_NETMASK_UNKNOWN, &prog, errbuf)) {
    ADD_FAILURE() << text << ": " << errbuf;
    return false;
  }
  const bool ok = kexChannelSetFilterPeer(h, &prog, text.c_str());
  pcap_freecode(&prog);
  return ok;
}

struct Received {
  std::vector<int> seqs;
  std::vector<int> lengths;
};

// Reads until `want` frames arrived or 2 s passed, then once more to catch extras.
Received Collect(KEX_HANDLE h, size_t want) {
  Received got;
  uint8_t buf[KEX_CHANNEL_SNAPLEN];
  const uint32_t start = kexGetTickCountPeer();
  while (kexGetTickCountPeer() - start < 2000) {
    const int n = kexChannelReadPeer(h, buf, sizeof buf);
    if (n == KEX_E_WOULDBLOCK) {
      if (got.seqs.size() >= want) break;
      usleep(1000);
      continue;
    }
    if (n < 0) {
      ADD_FAILURE() << "read failed: " << n;
      break;
    }
    got.seqs.push_back(n > kSeqOffset ? buf[kSeqOffset] : -1);
    got.lengths.push_back(n);
  }
  return got;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i < to; ++i) v.push_back(i);
  return v;
}

class CaptureChannelLo : public ::testing::Test {
 protected:
  void SetUp() override {
    channelsBefore_ = kexChannelCountPeer();
    opensBefore_ = kexPcapOpenCountPeer();
    char errbuf[PCAP_ERRBUF_SIZE];
    KEX_HANDLE probe = kexChannelSubscribePeer("lo", KEX_CHANNEL_SNAPLEN, 1, errbuf);
    if (probe == KEX_INVALID_HANDLE) GTEST_SKIP() << "cannot capture on lo (needs CAP_NET_RAW): " << errbuf;
    kexChannelUnsubscribePeer(probe);
    opensBefore_ = kexPcapOpenCountPeer();
  }
  void TearDown() override { EXPECT_EQ(kexChannelCountPeer(), channelsBefore_) << "a channel was left open"; }

  // A subscription on lo; extra: "" leaves it without a filter, "*" admits every
  // test frame of this process, anything else narrows that further.
  KEX_HANDLE Subscribe(const std::string& extra, int queueLimit = 100, int snaplen = KEX_CHANNEL_SNAPLEN) {
    char errbuf[PCAP_ERRBUF_SIZE];
    KEX_HANDLE h = kexChannelSubscribePeer("\\Device\\NPF_{lo}", snaplen, queueLimit, errbuf);
    EXPECT_NE(h, KEX_INVALID_HANDLE) << errbuf;
    if (h != KEX_INVALID_HANDLE && !extra.empty()) {
      EXPECT_TRUE(SetFilter(h, TestFilter(extra == "*" ? "" : extra)));
    }
    return h;
  }
  void Send(KEX_HANDLE via, const std::vector<uint8_t>& frame) {
    char errbuf[PCAP_ERRBUF_SIZE];
    ASSERT_EQ(0, kexChannelSendPeer(via, frame.data(), static_cast<int>(frame.size()), errbuf)) << errbuf;
  }

  int channelsBefore_ = 0;
  int opensBefore_ = 0;
};

TEST_F(CaptureChannelLo, OverlappingFiltersEachSeeTheirFramesInOrder) {
  KEX_HANDLE low = Subscribe("ether[18] < 10");
  KEX_HANDLE high = Subscribe("ether[18] >= 5", 100, 40);
  KEX_HANDLE unfiltered = Subscribe("");  // no filter yet: admits nothing
  EXPECT_EQ(kexPcapOpenCountPeer() - opensBefore_, 1) << "three subscriptions share one capture";
  EXPECT_EQ(kexChannelLinkTypePeer(low), DLT_EN10MB);

  for (int seq = 0; seq < 15; ++seq) Send(high, TestFrame(static_cast<uint8_t>(seq)));
  Received lowGot = Collect(low, 10), highGot = Collect(high, 10);
  EXPECT_EQ(lowGot.seqs, Range(0, 10));
  EXPECT_EQ(highGot.seqs, Range(5, 15));
  EXPECT_EQ(lowGot.lengths, std::vector<int>(10, kFrameSize));
  EXPECT_EQ(highGot.lengths, std::vector<int>(10, 40)) << "cut at the subscription's snap length";
  uint8_t buf[64];
  EXPECT_EQ(kexChannelReadPeer(unfiltered, buf, sizeof buf), KEX_E_WOULDBLOCK);

  // A new filter replaces the old one; a short buffer takes the frame's start.
  ASSERT_TRUE(SetFilter(unfiltered, TestFilter("ether[18] = 42")));
  Send(low, TestFrame(42));
  Received late = Collect(unfiltered, 1);
  EXPECT_EQ(late.seqs, std::vector<int>{42});
  EXPECT_EQ(Collect(low, 0).seqs, std::vector<int>{}) << "42 is outside low's filter";
  EXPECT_EQ(Collect(high, 1).seqs, std::vector<int>{42});

  for (KEX_HANDLE h : {low, high, unfiltered}) kexChannelUnsubscribePeer(h);
}

TEST_F(CaptureChannelLo, FullQueueKeepsTheOldestWarnsOnceAndCountsTheDrops) {
  KEX_HANDLE witness = Subscribe("*");
  KEX_HANDLE small = Subscribe("*", 4);
  ASSERT_TRUE(kexChannelSetRolePeer(small, "small", 0));
  TKexChannelCounters totalsBefore{}, totalsAfter{}, counters{};
  kexChannelTotalsPeer(&totalsBefore);
  {
    LogCapture log;
    for (int seq = 0; seq < 10; ++seq) Send(witness, TestFrame(static_cast<uint8_t>(seq)));
    ASSERT_EQ(Collect(witness, 10).seqs, Range(0, 10)) << "every frame went through the channel";
    EXPECT_EQ(Collect(small, 4).seqs, Range(0, 4)) << "the newest frames are the ones dropped";
    int warnings = 0;
    for (const std::string& line : log.Lines())
      warnings += line.find(" WARN TKexCaptureChannel_Deliver:(") != std::string::npos &&
                  line.find("queue full; newer frames dropped; device=[lo] limit=[4]") != std::string::npos;
    EXPECT_EQ(warnings, 1);
  }
  ASSERT_TRUE(kexChannelCountersPeer(small, &counters));
  EXPECT_EQ(counters.admitted, 10u);
  EXPECT_EQ(counters.queueDrops, 6u);
  EXPECT_GE(counters.captured, 10u);
  kexChannelTotalsPeer(&totalsAfter);
  EXPECT_GE(totalsAfter.queueDrops - totalsBefore.queueDrops, 6u);
  // Drained, the queue takes frames again.
  Send(witness, TestFrame(10));
  Send(witness, TestFrame(11));
  EXPECT_EQ(Collect(small, 2).seqs, Range(10, 12));
  kexChannelUnsubscribePeer(witness);
  {
    LogCapture log;  // the drops not yet told are told as the subscription ends
    kexChannelUnsubscribePeer(small);
    EXPECT_TRUE(log.Has("WARN", "TKexCaptureChannel_ReportDrops",
                        "frames dropped; device=[lo] subscription=[small] queue=[6] kernel=[0] admitted=[12]"));
  }
  EXPECT_FALSE(kexChannelCountersPeer(small, &counters)) << "an ended subscription has none";
}

bool PollsReadable(int fd, int waitMs) {
  pollfd pfd{fd, POLLIN, 0};
  return poll(&pfd, 1, waitMs) == 1 && (pfd.revents & POLLIN) != 0;
}

// The kernel takes only what some subscription's filter asks for: nothing while
// none has a filter. The reader's descriptor polls readable while the capture
// holds frames and while frames another read moved wait in its queue.
TEST_F(CaptureChannelLo, KernelFilterAndTheReadersDescriptor) {
  KEX_HANDLE reader = Subscribe("");
  Send(reader, TestFrame(1));
  usleep(50000);
  uint8_t buf[KEX_CHANNEL_SNAPLEN];
  EXPECT_EQ(kexChannelReadPeer(reader, buf, sizeof buf), KEX_E_WOULDBLOCK);
  TKexChannelCounters counters{};
  ASSERT_TRUE(kexChannelCountersPeer(reader, &counters));
  EXPECT_EQ(counters.captured, 0u) << "no filter yet: the kernel admits nothing";

  ASSERT_TRUE(SetFilter(reader, TestFilter("")));
  KEX_HANDLE other = Subscribe("*");
  int pollMs = -1;
  const int fd = kexChannelSelectableFdPeer(reader, &pollMs);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(pollMs, 0) << "the descriptor alone wakes the reader here";
  EXPECT_EQ(kexChannelSelectableFdPeer(reader, nullptr), fd) << "one descriptor per subscription";
  EXPECT_FALSE(PollsReadable(fd, 0));

  Send(other, TestFrame(2));
  EXPECT_TRUE(PollsReadable(fd, 2000)) << "the capture holds the frame";
  EXPECT_EQ(Collect(other, 1).seqs, std::vector<int>{2});  // moves it into the reader's queue too
  EXPECT_TRUE(PollsReadable(fd, 0)) << "the frame waits in the reader's queue";
  EXPECT_EQ(Collect(reader, 1).seqs, std::vector<int>{2});
  EXPECT_FALSE(PollsReadable(fd, 0)) << "drained";
  ASSERT_TRUE(kexChannelCountersPeer(reader, &counters));
  EXPECT_EQ(counters.captured, 1u);
  kexChannelUnsubscribePeer(other);
  kexChannelUnsubscribePeer(reader);
}

TEST_F(CaptureChannelLo, ClosingOneLeavesTheOtherAndTheLastClosesTheCapture) {
  const int subsBefore = kexChannelSubscriptionCountPeer();
  KEX_HANDLE first = Subscribe("*"), second = Subscribe("*");
  Send(first, TestFrame(1));
  ASSERT_EQ(Collect(second, 1).seqs, std::vector<int>{1});
  kexChannelUnsubscribePeer(first);  // with frame 1 still queued for it
  EXPECT_EQ(kexChannelCountPeer(), channelsBefore_ + 1);

  Send(second, TestFrame(2));
  EXPECT_EQ(Collect(second, 1).seqs, std::vector<int>{2});
  uint8_t buf[64];
  char errbuf[PCAP_ERRBUF_SIZE];
  EXPECT_EQ(kexChannelReadPeer(first, buf, sizeof buf), -1) << "a closed handle is refused";
  EXPECT_EQ(kexChannelSendPeer(first, buf, sizeof buf, errbuf), -1);
  kexChannelUnsubscribePeer(first);  // twice: no-op

  kexChannelUnsubscribePeer(second);
  EXPECT_EQ(kexChannelCountPeer(), channelsBefore_);
  EXPECT_EQ(kexChannelSubscriptionCountPeer(), subsBefore);
  EXPECT_EQ(kexPcapOpenCountPeer() - opensBefore_, 1);

  // The next subscription opens a fresh capture that works.
  KEX_HANDLE again = Subscribe("*");
  EXPECT_EQ(kexPcapOpenCountPeer() - opensBefore_, 2);
  Send(again, TestFrame(3));
  EXPECT_EQ(Collect(again, 1).seqs, std::vector<int>{3});
  kexChannelUnsubscribePeer(again);
}

// Threads subscribe, send, read and close at once, so the channel opens and
// closes under them; each must see exactly its own lane's frames.
TEST_F(CaptureChannelLo, ThreadsShareTheRegistry) {
  constexpr int kThreads = 4, kRounds = 15, kFrames = 5;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int lane = 1; lane <= kThreads; ++lane) {
    threads.emplace_back([&, lane] {
      for (int round = 0; round < kRounds; ++round) {
        char errbuf[PCAP_ERRBUF_SIZE];
        KEX_HANDLE h = kexChannelSubscribePeer("lo", KEX_CHANNEL_SNAPLEN, 100, errbuf);
        char lanePart[32];
        std::snprintf(lanePart, sizeof lanePart, "ether[19] = %d", lane);
        if (h == KEX_INVALID_HANDLE || !SetFilter(h, TestFilter(lanePart))) {
          ++failures;
          return;
        }
        for (int seq = 0; seq < kFrames; ++seq) {
          std::vector<uint8_t> f = TestFrame(static_cast<uint8_t>(seq), static_cast<uint8_t>(lane));
          if (kexChannelSendPeer(h, f.data(), kFrameSize, errbuf) != 0) ++failures;
        }
        if (Collect(h, kFrames).seqs != Range(0, kFrames)) ++failures;
        kexChannelUnsubscribePeer(h);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(CaptureChannel, RefusesBadArgumentsAndUnknownHandles) {
  const int channelsBefore = kexChannelCountPeer();
  char errbuf[PCAP_ERRBUF_SIZE];
  struct Case {
    const char* device;
    int snaplen, queueLimit;
  } cases[] = {{nullptr, 512, 4}, {"{lo", 512, 4}, {"lo", 0, 4}, {"lo", KEX_CHANNEL_SNAPLEN + 1, 4},
               {"lo", 512, 0}, {"\\Device\\NPF_{vela-nodev0}", 512, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device == nullptr ? "(null)" : c.device);
    errbuf[0] = '\0';
    EXPECT_EQ(kexChannelSubscribePeer(c.device, c.snaplen, c.queueLimit, errbuf), KEX_INVALID_HANDLE);
    EXPECT_NE(errbuf[0], '\0') << "the reason is given";
  }
  EXPECT_EQ(kexChannelCountPeer(), channelsBefore) << "a failed open leaves no channel";

  const KEX_HANDLE bogus = 0x1000;
  uint8_t buf[64] = {0};
  uint32_t mask = 0;
  struct bpf_program prog;
  ASSERT_TRUE(kexPcapCompilePeer(DLT_EN10MB, 512, "arp", 0, 0, &prog, errbuf));
  EXPECT_FALSE(kexChannelSetFilterPeer(bogus, &prog, "arp"));
  pcap_freecode(&prog);
  EXPECT_EQ(kexChannelReadPeer(bogus, buf, sizeof buf), -1);
  EXPECT_EQ(kexChannelSendPeer(bogus, buf, sizeof buf, errbuf), -1);
  EXPECT_EQ(kexChannelLinkTypePeer(bogus), -1);
  EXPECT_FALSE(kexChannelNetmaskPeer(bogus, &mask, errbuf));
  kexChannelUnsubscribePeer(bogus);
  EXPECT_FALSE(kexPcapCompilePeer(DLT_EN10MB, 512, "no such primitive", 0, 0, &prog, errbuf));
}

}  // namespace
