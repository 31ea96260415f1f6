// The TCP connect scanner through the port-scan engine on loopback: a listening
// port is open, a closed one is not, and the engine contract around them (every
// probe stepped per call, the budget and the classes holding probes back).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "dis/proto/port_scan_engine.h"
#include "support/test_net.h"

namespace {

struct Result {
  std::vector<std::pair<uint16_t, int32_t>> done;
};

void OnScan(int32_t kind, TPortScanner* scanner, ListNode*, void* data) {
  static_cast<Result*>(data)->done.push_back({scanner->remotePort, kind});
  TPortScanner_Release(scanner);
}

void Drive(TDisPortScanner* engine) {
  for (int i = 0; i < 500 && TDisPortScanner_Progress(engine) == KEX_E_WOULDBLOCK; ++i) usleep(2000);
}

}  // namespace

TEST(PortScanEngine, OpenAndClosedLoopbackPorts) {
  uint16_t openPort = 0, closedPort = 0;
  int open = ListenOnLoopback(&openPort);
  int closed = ListenOnLoopback(&closedPort);
  close(closed);  // nothing listens there now
  TNetAddr lo = TestLoopback();
  TDisPortScanner* engine = DisPortScanner_New();
  Result result;
  ASSERT_NE(TDisPortScanner_StartScan(engine, &TcpPortScanner_New(&lo, openPort)->base, OnScan, &result), nullptr);
  ASSERT_NE(TDisPortScanner_StartScan(engine, &TcpPortScanner_New(&lo, closedPort)->base, OnScan, &result), nullptr);
  Drive(engine);
  ASSERT_EQ(result.done.size(), 2u);
  for (auto [port, kind] : result.done) EXPECT_EQ(kind, port == openPort ? PORT_SCAN_OPEN : PORT_SCAN_NOT_OPEN);
  TDisPortScanner_Delete(engine);
  close(open);
}

TEST(PortScanEngine, EveryTaskAdvancesInOneCallAndCancelSkipsCompletion) {
  uint16_t port = 0;
  int listener = ListenOnLoopback(&port);
  TNetAddr lo = TestLoopback();
  TDisPortScanner* engine = DisPortScanner_New();
  Result result;
  std::vector<TTcpPortScanner*> scanners;
  std::vector<ListNode*> tasks;
  for (int i = 0; i < 7; ++i) {
    scanners.push_back(TcpPortScanner_New(&lo, port));
    tasks.push_back(TDisPortScanner_StartScan(engine, &scanners.back()->base, OnScan, &result));
  }
  // Cancelling one before it ran: no completion; the caller still owns it.
  EXPECT_EQ(TDisPortScanner_CancelScan(engine, tasks[6]), KEX_E_OK);
  TPortScanner_Release(&scanners[6]->base);
  EXPECT_EQ(engine->unsent[DIS_PORTSCAN_CLASS_ORDINARY], 6);
  TDisPortScanner_Progress(engine);  // no budget: all sent at once
  EXPECT_EQ(engine->unsent[DIS_PORTSCAN_CLASS_ORDINARY], 0);
  Drive(engine);
  EXPECT_EQ(result.done.size(), 6u);
  EXPECT_EQ(TDisPortScanner_NextDelayMs(engine), -1);
  TDisPortScanner_Delete(engine);
  close(listener);
}

TEST(PortScanEngine, ABudgetHoldsProbesBackAndTheBetterClassGoesFirst) {
  uint16_t port = 0;
  int listener = ListenOnLoopback(&port);
  TNetAddr lo = TestLoopback();
  TDisPortScanner* engine = DisPortScanner_New();
  TDisProbeBudget budget;
  TDisProbeBudget_Initialize(&budget);
  TDisProbeBudget_SetRate(&budget, 10, 1);  // one token, then one per 100 ms
  TDisPortScanner_SetProbeBudget(engine, &budget);
  Result result;
  TTcpPortScanner* ordinary = TcpPortScanner_New(&lo, port);
  TTcpPortScanner* suspect = TcpPortScanner_New(&lo, port);
  TTcpPortScanner* preferred = TcpPortScanner_New(&lo, port);
  TDisPortScanner_StartScanAs(engine, &ordinary->base, DIS_PORTSCAN_CLASS_ORDINARY, OnScan, &result);
  TDisPortScanner_StartScanAs(engine, &suspect->base, DIS_PORTSCAN_CLASS_SUSPECT, OnScan, &result);
  ListNode* late = TDisPortScanner_StartScanAs(engine, &preferred->base, DIS_PORTSCAN_CLASS_SUSPECT, OnScan, &result);
  EXPECT_EQ(TDisPortScanner_SetTaskClass(engine, late, DIS_PORTSCAN_CLASS_PREFERRED), KEX_E_OK);
  EXPECT_EQ(TDisPortScanner_SetTaskClass(engine, late, 7), KEX_E_INVAL);
  TDisPortScanner_Progress(engine);
  EXPECT_NE(preferred->base.stat, PORT_SCAN_STAT_NOT_STARTED);  // the one token went to the best class
  EXPECT_EQ(ordinary->base.stat, PORT_SCAN_STAT_NOT_STARTED);
  EXPECT_EQ(suspect->base.stat, PORT_SCAN_STAT_NOT_STARTED);
  const int32_t delay = TDisPortScanner_NextDelayMs(engine);
  EXPECT_GE(delay, 1);
  EXPECT_LE(delay, 100);
  Drive(engine);
  ASSERT_EQ(result.done.size(), 3u);
  TDisPortScanner_Delete(engine);
  close(listener);
}

TEST(PortScanEngine, ScannerArgumentChecks) {
  TNetAddr lo = TestLoopback();
  TPortScanner scanner{};
  EXPECT_FALSE(TPortScanner_Initialize(&scanner, nullptr, 1, TTcpPortScanner_Scan, TPortScanner_Release));
  EXPECT_FALSE(TPortScanner_Initialize(&scanner, &lo, 1, nullptr, TPortScanner_Release));
  TTcpPortScanner* tcp = TcpPortScanner_New(&lo, 22);
  uint16_t port = 0;
  EXPECT_EQ(TPortScanner_GetRemoteAddrPort(&tcp->base, nullptr, nullptr), KEX_E_INVAL);
  EXPECT_EQ(TPortScanner_GetRemoteAddrPort(&tcp->base, nullptr, &port), KEX_E_OK);
  EXPECT_EQ(port, 22);
  tcp->base.stat = 9;
  EXPECT_EQ(TPortScanner_Scan(&tcp->base), KEX_E_ILLSTAT);
  TPortScanner_Release(&tcp->base);
}
