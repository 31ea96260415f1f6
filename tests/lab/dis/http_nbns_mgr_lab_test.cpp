// The HTTP and NBNS managers against the lab's devices on one poll host: the
// printer's title, the router's realm, the camera's title behind its 302, the
// Japanese page's title in UTF-8, and the nas's NetBIOS names.
#include <map>

#include "dis/base/poll_host.h"
#include "dis/mgr/http_mgr.h"
#include "dis/mgr/nbns_mgr.h"
#include "dis/proto/dis_base_drive.h"
#include "dis_lab_util.h"

namespace {

struct HttpResult {
  int32_t event = -1;
  int count = 0;
  std::string realm;
  bool basicAuth = false;
  std::vector<std::string> titles;
};

std::string NodeOf(const TNetAddr* ip) {
  char text[KEX_NETADDR_TEXT_SIZE];
  if (TNetAddr_WriteText(ip, text) < 0) return "";
  for (const char* node : {"router", "nas", "printer", "cam", "jp", "quiet"})
    if (dislab::Fact(node, "ip") == text) return node;
  return text;
}

}  // namespace

TEST(HttpNbnsMgrLab, TitlesRealmAndNames) {
  REQUIRE_LAB();
  TDisBase* base = DisBase_New();
  ASSERT_NE(base, nullptr);
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);

  std::map<std::string, HttpResult> http;
  TDisHttpMgr* httpMgr = DisHttpMgr_New(base);
  TDisHttpMgr_SetEventCallback(
      httpMgr,
      [](int32_t event, const TNetAddr* ip, const TDisHttpData* data, void* context) {
        HttpResult& r = (*static_cast<std::map<std::string, HttpResult>*>(context))[NodeOf(ip)];
        r.event = event;
        r.count++;
        if (data == nullptr) return;
        r.basicAuth = data->hasBasicAuth != 0;
        if (data->realm != nullptr) r.realm = data->realm->data;
        for (ListNode* n = TList_First(&data->elements); n != nullptr; n = TList_Next(&data->elements, n))
          r.titles.emplace_back(TGenericList_Item<TDisHtmlElement>(n)->fValue->data);
      },
      &http);

  struct NbnsResult {
    int32_t event = -1;
    int count = 0;
    std::string host, group;
  };
  std::map<std::string, NbnsResult> nbns;
  TDisNbnsMgr* nbnsMgr = DisNbnsMgr_New(base);
  TNetAddr pc = dislab::Addr("pc");
  ASSERT_EQ(TDisNbnsMgr_SetLocalAddrInfo(nbnsMgr, &pc), KEX_E_OK);
  TDisNbnsMgr_SetEventCallback(
      nbnsMgr,
      [](int32_t event, const TNetAddr* ip, const TDisNbnsData* data, void* context) {
        NbnsResult& r = (*static_cast<std::map<std::string, NbnsResult>*>(context))[NodeOf(ip)];
        r.event = event;
        r.count++;
        if (data == nullptr) return;
        r.host = TDisNbnsData_GetHostName(data)->data;
        r.group = TDisNbnsData_GetWorkGroupName(data)->data;
      },
      &nbns);

  for (const char* node : {"printer", "router", "cam", "jp"}) {
    TNetAddr ip = dislab::Addr(node);
    ASSERT_EQ(TDisHttpMgr_StartRequest(httpMgr, &ip, 0), KEX_E_OK) << node;
  }
  for (const char* node : {"nas", "quiet"}) {
    TNetAddr ip = dislab::Addr(node);
    ASSERT_EQ(TDisNbnsMgr_StartRequest(nbnsMgr, &ip), KEX_E_OK) << node;
  }
  host.RunUntil([&] { return httpMgr->tasks.count == 0 && nbnsMgr->tasks.count == 0; }, 30000);

  EXPECT_EQ(http["printer"].event, DIS_HTTP_MGR_EVENT_CREATED);
  EXPECT_EQ(http["printer"].titles, std::vector<std::string>{dislab::Fact("printer", "http_title")});
  EXPECT_EQ(http["router"].event, DIS_HTTP_MGR_EVENT_CREATED);
  EXPECT_TRUE(http["router"].basicAuth);
  EXPECT_NE(http["router"].realm.find("Basic"), std::string::npos) << http["router"].realm;
  EXPECT_NE(http["router"].realm.find("\"" + dislab::Fact("router", "http_realm") + "\""), std::string::npos)
      << http["router"].realm;
  EXPECT_EQ(http["cam"].event, DIS_HTTP_MGR_EVENT_CREATED);
  EXPECT_EQ(http["cam"].titles, std::vector<std::string>{dislab::Fact("cam", "http_title")});
  // "/" of jp is its Shift_JIS page that names its charset in a meta element.
  EXPECT_EQ(http["jp"].event, DIS_HTTP_MGR_EVENT_CREATED);
  EXPECT_EQ(http["jp"].titles, std::vector<std::string>{dislab::Fact("jp", "jp_title")});
  for (auto& [node, r] : http) EXPECT_EQ(r.count, 1) << node;

  EXPECT_EQ(nbns["nas"].event, DIS_NBNS_MGR_EVENT_CREATED);
  EXPECT_EQ(nbns["nas"].host, dislab::Fact("nas", "netbios_name"));
  EXPECT_EQ(nbns["nas"].group, dislab::Fact("nas", "workgroup"));
  EXPECT_EQ(nbns["quiet"].event, DIS_NBNS_MGR_EVENT_FAILED);

  // The same answer again changes nothing.
  TNetAddr nas = dislab::Addr("nas");
  ASSERT_EQ(TDisNbnsMgr_StartRequest(nbnsMgr, &nas), KEX_E_OK);
  host.RunUntil([&] { return nbnsMgr->tasks.count == 0; }, 10000);
  EXPECT_EQ(nbns["nas"].count, 1);

  TDisNbnsMgr_Delete(nbnsMgr);
  TDisHttpMgr_Delete(httpMgr);
  TDisBaseDrive_Delete(drive);
  TDisBase_Delete(base);
}
