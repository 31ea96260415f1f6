// The engine holder and its host drive on the poll host: creation unwinding at
// every step, the timer engine's exact re-arm delay, engines that stop being
// driven when idle and start again on new work, and the packet-read timer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dis/base/poll_host.h"
#include "dis/proto/dis_base_drive.h"
#include "support/test_net.h"

namespace {

const char* const kConstructors[] = {"DisTimer_New",         "DisHttp_New",        "DisSnmp_New",
                                     "DisNbns_New",          "DisSsdp_New",        "DisPacketReader_New",
                                     "DisPacketParser_New",  "DisMarkupLangParser_New", "DisNetBroadcast_New",
                                     "DisPortScanner_New",   "DisIcmp_New",        "DisArp_New",
                                     "DisFtp_New",           "DisTelnet_New"};

}  // namespace

TEST(DisBase, EveryFailedConstructorUnwindsAndIsNamed) {
  for (int32_t step = 0; step < 14; ++step) {
    DisBase_FailCreationAtForTest(step);
    testing::internal::CaptureStderr();
    TDisBase* base = DisBase_New();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(base, nullptr) << step;
    EXPECT_NE(log.find(std::string("ERROR TDisBase_Initialize:")), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("; ") + kConstructors[step]), std::string::npos) << step << log;
  }
  DisBase_FailCreationAtForTest(-1);
  TDisBase* base = DisBase_New();
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(base->timer && base->http && base->snmp && base->nbns && base->ssdp && base->icmp && base->arp &&
              base->telnet && base->ftp && base->packetReader && base->packetParser && base->markupLangParser &&
              base->netBroadcast && base->portScanner);
  EXPECT_EQ(TDisBase_SetNbnsResumeCallback(nullptr, nullptr, nullptr), KEX_E_INVAL);
  TDisBase_Delete(base);
}

TEST(DisBaseDrive, TimerEngineIsReArmedAfterExactlyTheReturnedDelay) {
  TDisBase* base = DisBase_New();
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  int fired = 0;
  TDisTimer_StartTimer(base->timer, 1500, [](TTimerHandle, void* d) { ++*static_cast<int*>(d); }, &fired);
  EXPECT_TRUE(host.IsTimerArmed(DIS_HOST_TIMER_TIMER));  // the resume armed it at 0 ms
  // First firing finds nothing due and re-arms for the remaining ~1500 ms.
  EXPECT_TRUE(host.RunUntil([&] { return TDisBaseDrive_FireCount(drive) == 1; }, 1000));
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(host.IsTimerArmed(DIS_HOST_TIMER_TIMER));
  EXPECT_FALSE(host.RunUntil([&] { return fired == 1; }, 500));
  EXPECT_EQ(TDisBaseDrive_FireCount(drive), 1u);  // no polling in between
  EXPECT_TRUE(host.RunUntil([&] { return fired == 1; }, 3000));
  host.RunUntil(nullptr, 50);
  EXPECT_FALSE(host.IsTimerArmed(DIS_HOST_TIMER_TIMER));  // list empty: no longer driven
  TDisBaseDrive_Delete(drive);
  TDisBase_Delete(base);
}

TEST(DisBaseDrive, IdleEngineIsNotReArmedUntilNewWorkResumesIt) {
  uint16_t port = 0;
  int listener = ListenOnLoopback(&port);

  TDisBase* base = DisBase_New();
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TNetAddr lo = TestLoopback();
  std::vector<int32_t> kinds;
  auto onScan = [](int32_t kind, TPortScanner* scanner, ListNode*, void* data) {
    static_cast<std::vector<int32_t>*>(data)->push_back(kind);
    TPortScanner_Release(scanner);
  };
  for (int round = 1; round <= 2; ++round) {
    EXPECT_FALSE(host.IsTimerArmed(DIS_HOST_TIMER_PORT_SCANNER));
    TDisPortScanner_StartScan(base->portScanner, &TcpPortScanner_New(&lo, port)->base, onScan, &kinds);
    EXPECT_TRUE(host.IsTimerArmed(DIS_HOST_TIMER_PORT_SCANNER));
    EXPECT_TRUE(host.RunUntil([&] { return kinds.size() == static_cast<size_t>(round); }, 3000));
    host.RunUntil(nullptr, 250);
  }
  EXPECT_EQ(kinds, (std::vector<int32_t>{PORT_SCAN_OPEN, PORT_SCAN_OPEN}));
  EXPECT_FALSE(host.IsTimerArmed(DIS_HOST_TIMER_PORT_SCANNER));
  TDisBaseDrive_Delete(drive);
  EXPECT_TRUE(host.ArmedTimers().empty());
  TDisBase_Delete(base);
  close(listener);
}

TEST(DisBaseDrive, PacketReadStopsOnAFailedRead) {
  TDisBase* base = DisBase_New();
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TDisBaseDrive_StartPacketRead(drive);  // no capture open: the read fails
  EXPECT_TRUE(host.IsTimerArmed(DIS_HOST_TIMER_READ_PACKET));
  EXPECT_TRUE(host.RunUntil([&] { return TDisBaseDrive_FireCount(drive) == 1; }, 1000));
  EXPECT_FALSE(host.IsTimerArmed(DIS_HOST_TIMER_READ_PACKET));
  TDisBaseDrive_Delete(drive);
  TDisBase_Delete(base);
}
