// The Telnet/SSH banner manager against the lab: the camera's Telnet banner
// (after answering its option negotiation) as separate lines, and the nas's SSH
// version line.
#include <map>

#include "dis/base/poll_host.h"
#include "dis/mgr/telnet_mgr.h"
#include "dis/proto/dis_base_drive.h"
#include "dis_lab_util.h"

namespace {

struct Banner {
  int32_t event = -1;
  int32_t type = -1;
  std::vector<std::string> items;
};

}  // namespace

TEST(TelnetMgrLab, CamTelnetLinesAndNasSshVersion) {
  REQUIRE_LAB();
  TDisBase* base = DisBase_New();
  ASSERT_NE(base, nullptr);
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TDisTelnetMgr* mgr = DisTelnetMgr_New(base);
  TNetAddr pc = dislab::Addr("pc"), cam = dislab::Addr("cam"), nas = dislab::Addr("nas");
  ASSERT_EQ(TDisTelnetMgr_SetLocalAddr(mgr, &pc), KEX_E_OK);
  std::map<uint16_t, Banner> banners;
  TDisTelnetMgr_SetEventCallback(
      mgr,
      [](int32_t event, const TNetAddr*, uint16_t port, const TDisData* data, void* context) {
        Banner& b = (*static_cast<std::map<uint16_t, Banner>*>(context))[port];
        b.event = event;
        if (data == nullptr) return;
        b.type = TDisData_Type(data);
        const TStringList* items = &static_cast<const TDisBannerData*>(data)->items;
        for (ListNode* n = TList_First(items); n != nullptr; n = TList_Next(items, n))
          b.items.emplace_back(TStringList_GetItem(items, n)->data);
      },
      &banners);
  ASSERT_EQ(TDisTelnetMgr_StartRequest(mgr, &cam, 23), KEX_E_OK);
  ASSERT_EQ(TDisTelnetMgr_StartRequest(mgr, &nas, 22), KEX_E_OK);
  host.RunUntil([&] { return mgr->tasks.count == 0; }, 30000);
  EXPECT_EQ(mgr->tasks.count, 0);

  const Banner& telnet = banners[23];
  EXPECT_EQ(telnet.event, DIS_TELNET_MGR_EVENT_CREATED);
  EXPECT_EQ(telnet.type, DIS_DATA_TYPE_TELNET);
  ASSERT_GE(telnet.items.size(), 2u);
  auto line = [&](const std::string& text) {
    return std::find(telnet.items.begin(), telnet.items.end(), text) != telnet.items.end();
  };
  EXPECT_TRUE(line(dislab::Fact("cam", "telnet_banner"))) << ::testing::PrintToString(telnet.items);
  EXPECT_TRUE(line(dislab::Fact("cam", "telnet_banner_line2"))) << ::testing::PrintToString(telnet.items);

  const Banner& ssh = banners[22];
  EXPECT_EQ(ssh.event, DIS_TELNET_MGR_EVENT_CREATED);
  EXPECT_EQ(ssh.type, DIS_DATA_TYPE_SSH);
  // The version line without its line end; the key exchange after it is not kept.
  ASSERT_EQ(ssh.items.size(), 1u);
  EXPECT_EQ(ssh.items[0].rfind(dislab::Fact("nas", "ssh_banner_prefix"), 0), 0u) << ssh.items[0];
  EXPECT_EQ(ssh.items[0].find_first_of("\r\n"), std::string::npos);

  TDisTelnetMgr_Delete(mgr);
  TDisBaseDrive_Delete(drive);
  TDisBase_Delete(base);
}
