// The UPnP manager in pc, driven by the poll host through a real TDisBase: a
// search finds the tv (a MediaRenderer) and reads its description; with the
// search over and the cache cleared, the next NOTIFY of the media player (it
// announces itself every ssdp_notify_interval seconds; the tv seldom),
// captured on pc's interface, brings its record in passively.
#include <map>

#include "dis/base/peer_init.h"
#include "dis/base/poll_host.h"
#include "dis/mgr/upnp_mgr.h"
#include "dis/proto/dis_base_drive.h"
#include "dis_lab_util.h"

namespace {

struct Heard {
  std::string node = "tv";  // the device whose record is awaited
  int created = 0;
  int searchDone = 0;
  std::string ip;
  std::map<std::string, std::string> elements;  // the first value of each name
};

void OnEvent(int32_t event, const TNetAddr* ip, const TDisUpnpData* data, void* context) {
  auto* heard = static_cast<Heard*>(context);
  if (event == DIS_UPNP_MGR_EVENT_SEARCH_DONE) ++heard->searchDone;
  if (event != DIS_UPNP_MGR_EVENT_ENTRY_CREATED || data == nullptr) return;
  char text[KEX_NETADDR_TEXT_SIZE];
  TNetAddr_WriteText(ip, text);
  if (text != dislab::Fact(heard->node, "ip")) return;
  ++heard->created;
  heard->ip = text;
  for (ListNode* n = TList_First(&data->elements); n != nullptr; n = TList_Next(&data->elements, n)) {
    auto* el = TGenericList_Item<TDisUpnpElement>(n);
    heard->elements.emplace(el->name->data, el->value->data);
  }
}

void ExpectDescription(const Heard& heard) {
  for (const char* name : {"friendlyName", "manufacturer", "modelName", "modelNumber", "deviceType"}) {
    EXPECT_EQ(heard.elements.count(name) ? heard.elements.at(name) : "<missing>",
              dislab::Fact(heard.node, std::string("upnp_") + name))
        << name;
  }
}

}  // namespace

TEST(UpnpMgrLab, SearchAndCapturedNotifyReadTheTvDescription) {
  REQUIRE_LAB();
  ASSERT_TRUE(kexInitializePeer());
  TDisBase* base = DisBase_New();
  ASSERT_NE(base, nullptr);
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TDisPacketListener* listener = DisPacketListener_New(base);
  TDisUpnpMgr* mgr = DisUpnpMgr_New(base, listener);
  ASSERT_NE(mgr, nullptr);
  Heard heard;
  TDisUpnpMgr_SetEventCallback(mgr, OnEvent, &heard);
  const TNetAddr pc = dislab::Addr("pc");
  TDisUpnpMgr_SetLocalAddr(mgr, &pc);

  ASSERT_EQ(TDisUpnpMgr_StartSearch(mgr), KEX_E_OK);
  EXPECT_TRUE(host.RunUntil([&] { return heard.searchDone > 0; }, 25000));
  EXPECT_EQ(heard.created, 1);
  ExpectDescription(heard);
  EXPECT_FALSE(TDisUpnpMgr_GetUpdateState(mgr));

  // Passive: the media player announces itself every ssdp_notify_interval seconds.
  heard = Heard{};
  heard.node = "stb";
  TDisUpnpMgr_ClearAllCache(mgr);
  const std::string nic = "\\Device\\NPF_{" + dislab::Fact("pc", "if") + "}";
  ASSERT_EQ(TDisBase_OpenPacketReader(base, nic.c_str()), KEX_E_OK);
  TDisBaseDrive_StartPacketRead(drive);
  ASSERT_EQ(TDisUpnpMgr_StartListenPacket(mgr), KEX_E_OK);
  const uint32_t wait = 1000u * static_cast<uint32_t>(std::stoi(dislab::Fact("stb", "ssdp_notify_interval"))) + 5000u;
  EXPECT_TRUE(host.RunUntil([&] { return heard.created > 0; }, wait));
  ExpectDescription(heard);
  EXPECT_EQ(heard.searchDone, 0);

  EXPECT_EQ(TDisUpnpMgr_StopListenPacket(mgr), KEX_E_OK);
  TDisUpnpMgr_Delete(mgr);
  TDisPacketListener_Delete(listener);
  TDisBaseDrive_Delete(drive);
  TDisBase_Delete(base);
}
