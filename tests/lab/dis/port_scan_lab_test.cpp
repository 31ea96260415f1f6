// TCP and SYN scans of the printer: 9100 open, a closed port closed by its
// answer, the port a firewall rule drops closed when its time limit passes
// without one (and reported after the others).
#include <algorithm>
#include <map>

#include "dis/proto/port_scan_engine.h"
#include "dis/proto/syn_scanner.h"
#include "dis_lab_util.h"

namespace {

struct Scan {
  int32_t kind = -1;
  bool unanswered = false;
  int32_t place = 0;  // 1 for the first result reported
};

struct ScanRun {
  std::map<uint16_t, Scan> results;
};

void OnScan(int32_t kind, TPortScanner* scanner, ListNode*, void* data) {
  auto* run = static_cast<ScanRun*>(data);
  const int32_t place = static_cast<int32_t>(run->results.size()) + 1;
  run->results[scanner->remotePort] = Scan{kind, TPortScanner_WentUnanswered(scanner), place};
  TPortScanner_Release(scanner);
}

uint16_t ClosedPort() {
  std::vector<int> open = dislab::Ports("printer", "open_tcp");
  std::vector<int> dropped = dislab::Ports("printer", "dropped_tcp");
  for (uint16_t p = 9101;; ++p)
    if (std::count(open.begin(), open.end(), p) == 0 && std::count(dropped.begin(), dropped.end(), p) == 0) return p;
}

void Check(ScanRun& run, uint16_t closed, uint16_t dropped) {
  EXPECT_EQ(run.results[9100].kind, PORT_SCAN_OPEN);
  EXPECT_EQ(run.results[closed].kind, PORT_SCAN_NOT_OPEN);
  EXPECT_EQ(run.results[dropped].kind, PORT_SCAN_NOT_OPEN);
  EXPECT_FALSE(run.results[closed].unanswered);
  EXPECT_TRUE(run.results[dropped].unanswered);
  EXPECT_EQ(run.results[dropped].place, 3);
}

}  // namespace

TEST(PortScanLab, TcpScanOfPrinter) {
  REQUIRE_LAB();
  TNetAddr printer = dislab::Addr("printer");
  const uint16_t closed = ClosedPort();
  const uint16_t dropped = static_cast<uint16_t>(dislab::Ports("printer", "dropped_tcp").at(0));
  TDisPortScanner* engine = DisPortScanner_New();
  ScanRun run;
  for (uint16_t port : {uint16_t{9100}, closed, dropped})
    TDisPortScanner_StartScan(engine, &TcpPortScanner_New(&printer, port)->base, OnScan, &run);
  dislab::DriveUntilIdle([&] { return TDisPortScanner_Progress(engine); }, 10000);
  Check(run, closed, dropped);
  TDisPortScanner_Delete(engine);
}

TEST(PortScanLab, SynScanOfPrinter) {
  REQUIRE_LAB();
  TNetAddr printer = dislab::Addr("printer"), pc = dislab::Addr("pc");
  uint8_t printerMac[6], pcMac[6];
  ASSERT_TRUE(dislab::Mac("printer", printerMac));
  ASSERT_TRUE(dislab::Mac("pc", pcMac));
  const std::string device = dislab::Fact("lab", "pc_if").empty() ? "eth0" : dislab::Fact("lab", "pc_if");
  const uint16_t closed = ClosedPort();
  const uint16_t dropped = static_cast<uint16_t>(dislab::Ports("printer", "dropped_tcp").at(0));
  TDisPortScanner* engine = DisPortScanner_New();
  ScanRun run;
  // All three made in the same millisecond share a source port: each must still
  // read only its own port's answer.
  for (uint16_t port : {uint16_t{9100}, closed, dropped})
    TDisPortScanner_StartScan(
        engine, &SynPortScanner_New(printerMac, &printer, port, pcMac, &pc, device.c_str())->base, OnScan, &run);
  dislab::DriveUntilIdle([&] { return TDisPortScanner_Progress(engine); }, 10000);
  Check(run, closed, dropped);
  TDisPortScanner_Delete(engine);
}
