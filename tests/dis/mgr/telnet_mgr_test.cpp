// The Telnet/SSH banner manager through the real Telnet engine against loopback
// servers on ports 22 and 23, each on a loopback address of its own (binding
// them needs root; skipped otherwise): banner splitting, early close, refusal,
// revoking, and a device that never stops.
// Also the FTP manager's empty task list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dis/base/kex_clock.h"
#include "dis/base/log_capture.h"
#include "dis/base/poll_host.h"
#include "dis/mgr/ftp_mgr.h"
#include "dis/mgr/telnet_mgr.h"
#include "dis/proto/dis_base_drive.h"
#include "support/loopback_server.h"
#include "support/test_net.h"

namespace {

struct Event {
  int32_t event;
  uint16_t port;
  int32_t type = -1;
  std::vector<std::string> items;
};

struct Fixture {
  TDisBase* base = DisBase_New();
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TDisTelnetMgr* mgr = DisTelnetMgr_New(base);
  std::vector<Event> events;
  Fixture() {
    TDisTelnetMgr_SetEventCallback(
        mgr,
        [](int32_t event, const TNetAddr*, uint16_t port, const TDisData* data, void* context) {
          Event e{event, port, -1, {}};
          if (data != nullptr) {
            e.type = TDisData_Type(data);
            const TStringList* items = &static_cast<const TDisBannerData*>(data)->items;
            for (ListNode* n = TList_First(items); n != nullptr; n = TList_Next(items, n))
              e.items.emplace_back(TStringList_GetItem(items, n)->data);
          }
          static_cast<std::vector<Event>*>(context)->push_back(e);
        },
        &events);
  }
  ~Fixture() {
    TDisTelnetMgr_Delete(mgr);
    TDisBaseDrive_Delete(drive);
    TDisBase_Delete(base);
  }
  bool Run(size_t count, uint32_t ms = 8000) {
    return host.RunUntil([&] { return events.size() >= count; }, ms);
  }
};

// An address of its own on loopback where nothing listens.
const TNetAddr kNobody = TestIpv4(127, 77, 23, 2);

// Ports 22 and 23 are below the first port an unprivileged user may bind.
bool MayBindLowPorts() {
  if (geteuid() == 0) return true;
  int first = 1024;
  if (FILE* f = fopen("/proc/sys/net/ipv4/ip_unprivileged_port_start", "r")) {
    if (fscanf(f, "%d", &first) != 1) first = 1024;
    fclose(f);
  }
  return first <= 22;
}

// The device: a server on PORT at a loopback address that no other test holds
// that port on, so that tests running side by side never meet.
std::unique_ptr<vela_test::LoopbackServer> Device(vela_test::LoopbackServer::Handler handler, uint16_t port) {
  return vela_test::LoopbackServer::OnFreeAddress(std::move(handler), port);
}

TNetAddr AddressOf(const vela_test::LoopbackServer& server) {
  TNetAddr addr{};
  const std::string& text = server.Address();
  EXPECT_TRUE(kex_net_parse_ipaddr(text.data(), static_cast<int32_t>(text.size()), &addr)) << text;
  return addr;
}

}  // namespace

TEST(TelnetMgr, BannersAreSplitAndTrimmed) {
  const struct {
    const char* what;
    uint16_t port;
    std::string sent;
    int32_t type;
    std::vector<std::string> items;
  } cases[] = {
      {"telnet lines", 23, "Welcome to CAM-01\r\n\r\n  Firmware 1.2 \r\nlogin: ", DIS_DATA_TYPE_TELNET,
       {"Welcome to CAM-01", "Firmware 1.2", "login:"}},
      {"ssh version line", 22, "SSH-2.0-dropbear_2022.83\r\n", DIS_DATA_TYPE_SSH, {"SSH-2.0-dropbear_2022.83"}},
      {"ssh version line and key exchange in one piece", 22,
       std::string("SSH-2.0-OpenSSH_9.2\r\n\0\0\x01\x14\x0a\x14kex", 30), DIS_DATA_TYPE_SSH,
       {"SSH-2.0-OpenSSH_9.2"}},
      {"closed before sending", 23, "", DIS_DATA_TYPE_TELNET, {}},
      {"only blanks", 22, " \r\n\t", DIS_DATA_TYPE_SSH, {}},
  };
  if (!MayBindLowPorts()) GTEST_SKIP() << "ports 22 and 23 need root";
  for (const auto& c : cases) {
    auto server = Device([&](int fd) { vela_test::SendAll(fd, c.sent); }, c.port);
    const TNetAddr device = AddressOf(*server);
    Fixture f;
    ASSERT_EQ(TDisTelnetMgr_StartRequest(f.mgr, &device, c.port), KEX_E_OK);
    ASSERT_TRUE(f.Run(1)) << c.what;
    ASSERT_EQ(f.events.size(), 1u) << c.what;
    EXPECT_EQ(f.events[0].event, DIS_TELNET_MGR_EVENT_CREATED) << c.what;
    EXPECT_EQ(f.events[0].port, c.port) << c.what;
    EXPECT_EQ(f.events[0].type, c.type) << c.what;
    EXPECT_EQ(f.events[0].items, c.items) << c.what;
    EXPECT_EQ(f.mgr->tasks.count, 0) << c.what;
  }
}

TEST(TelnetMgr, RefusedConnectionFails) {
  Fixture f;
  ASSERT_EQ(TDisTelnetMgr_StartRequest(f.mgr, &kNobody, 23), KEX_E_OK);
  ASSERT_TRUE(f.Run(1));
  EXPECT_EQ(f.events[0].event, DIS_TELNET_MGR_EVENT_FAILED);
  EXPECT_EQ(f.events[0].type, -1);
  EXPECT_EQ(TDisTaskQueue_Count(&f.base->telnet->queue), 0);
}

TEST(TelnetMgr, EndlessSenderIsCutAtTheBound) {
  if (!MayBindLowPorts()) GTEST_SKIP() << "port 23 needs root";
  // Sends until the manager hangs up (or the test ends).
  auto server = Device(
      [](int fd) {
        const std::string line(100, 'x');
        for (int i = 0; i < 100000 && vela_test::SendAll(fd, line + "\r\n"); ++i) {
        }
      },
      23);
  const TNetAddr device = AddressOf(*server);
  Fixture f;
  ASSERT_EQ(TDisTelnetMgr_StartRequest(f.mgr, &device, 23), KEX_E_OK);
  ASSERT_TRUE(f.Run(1, 20000));
  EXPECT_EQ(f.events[0].event, DIS_TELNET_MGR_EVENT_CREATED);
  EXPECT_GE(f.events[0].items.size(), 1u);
  EXPECT_LE(f.events[0].items.size(), static_cast<size_t>(DIS_TELNET_MGR_ITEM_LIMIT));
  size_t bytes = 0;
  for (const auto& item : f.events[0].items) bytes += item.size();
  EXPECT_LE(bytes, static_cast<size_t>(DIS_TELNET_MGR_BYTE_LIMIT));
  // A bound ended it, not the engine's collect window: the items or the bytes are full.
  EXPECT_TRUE(f.events[0].items.size() == static_cast<size_t>(DIS_TELNET_MGR_ITEM_LIMIT) ||
              bytes + 102 > static_cast<size_t>(DIS_TELNET_MGR_BYTE_LIMIT))
      << f.events[0].items.size() << " items, " << bytes << " bytes";
  EXPECT_EQ(TDisTaskQueue_Count(&f.base->telnet->queue), 0);
}

TEST(TelnetMgr, RevokeRemovesTheFirstTaskOfTheAddress) {
  if (!MayBindLowPorts()) GTEST_SKIP() << "port 22 needs root";
  // Holds each connection open without a word.
  auto server = Device([](int fd) { vela_test::HoldOpen(fd, 2000); }, 22);
  const TNetAddr device = AddressOf(*server);
  LogCapture log;
  {
    Fixture f;
    ASSERT_EQ(TDisTelnetMgr_StartRequest(f.mgr, &device, 22), KEX_E_OK);
    ASSERT_EQ(TDisTelnetMgr_StartRequest(f.mgr, &device, 22), KEX_E_OK);
    ListNode* firstNode = TList_First(&f.mgr->tasks);
    auto* first = static_cast<TDisTelnetMgrTask*>(firstNode->item);
    auto* second = static_cast<TDisTelnetMgrTask*>(TList_Next(&f.mgr->tasks, firstNode)->item);
    f.host.RunUntil(nullptr, 100);
    EXPECT_EQ(TDisTelnetMgr_RevokeRequest(f.mgr, &device), KEX_E_OK);
    ASSERT_EQ(f.mgr->tasks.count, 1);
    EXPECT_EQ(TList_First(&f.mgr->tasks)->item, second);
    EXPECT_NE(first, second);
    EXPECT_EQ(TDisTaskQueue_Count(&f.base->telnet->queue), 1);
    EXPECT_EQ(TDisTelnetMgr_RevokeRequest(f.mgr, &kNobody), KEX_E_NOTFOUND);
    EXPECT_EQ(TDisTelnetMgr_CancelAllRequest(f.mgr), KEX_E_OK);
    EXPECT_EQ(TDisTaskQueue_Count(&f.base->telnet->queue), 0);
    f.host.RunUntil(nullptr, 50);
    EXPECT_TRUE(f.events.empty());
    EXPECT_EQ(TDisTelnetMgr_StartRequest(f.mgr, &device, 80), KEX_E_GENERIC);
    EXPECT_EQ(f.mgr->tasks.count, 0);
    EXPECT_EQ(TDisTelnetMgr_ClearAllCache(f.mgr), KEX_E_OK);
  }
  EXPECT_TRUE(log.Has("INFO", "TDisTelnetMgr_RevokeRequest", "not found."));
  EXPECT_TRUE(log.Has("ERROR", "TDisTelnetMgr_StartRequest", "TDisTelnetMgrTask_Initialize"));
  EXPECT_STREQ(DisTelnetMgrEvent_Name(9), "DIS_TELNET_MGR_EVENTS_<Unknown>");
}

TEST(FtpMgr, NothingToRevokeOrClear) {
  TDisBase* base = DisBase_New();
  TDisFtpMgr* mgr = DisFtpMgr_New(base);
  ASSERT_NE(mgr, nullptr);
  TNetAddr ip = TestIpv4(192, 168, 1, 5);
  EXPECT_EQ(TDisFtpMgr_RevokeRequest(mgr, &ip), KEX_E_NOTFOUND);
  EXPECT_EQ(TDisFtpMgr_CancelAllRequest(mgr), KEX_E_OK);
  EXPECT_EQ(TDisFtpMgr_ClearCache(mgr, &ip), KEX_E_OK);
  EXPECT_EQ(TDisFtpMgr_ClearCache(mgr, nullptr), KEX_E_INVAL);
  EXPECT_EQ(TDisFtpMgr_ClearAllCache(mgr), KEX_E_OK);
  EXPECT_STREQ(DisFtpMgrEvent_Name(DIS_FTP_MGR_EVENT_UPDATED), "DIS_FTP_MGR_EVENT_UPDATED");
  EXPECT_STREQ(DisFtpMgrEvent_Name(-1), "DIS_FTP_MGR_EVENTS_<Unknown>");
  TDisFtpMgr_Delete(mgr);
  TDisBase_Delete(base);
}
