// The SNMP manager in pc, driven by the poll host through a real TDisBase with
// the default configuration: one search (a shortened listening time) finds the
// printer and the router and reads their system groups and the printer's
// host-resources and printer-MIB names; on a lossy line the printer's facts
// still arrive.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "dis/base/peer_init.h"
#include "dis/base/poll_host.h"
#include "dis/core/dis_pref.h"
#include "dis/mgr/snmp_mgr.h"
#include "dis/proto/dis_base_drive.h"
#include "dis_lab_util.h"

extern char** environ;

namespace {

// "Hex-STRING: 4B 4C 32 " (octet strings print in hexadecimal) back to its text;
// other values as printed.
std::string ValueText(const std::string& printed) {
  const std::string prefix = "Hex-STRING: ";
  if (printed.rfind(prefix, 0) != 0) return printed;
  std::string text;
  for (size_t i = prefix.size(); i + 1 < printed.size(); i += 3) {
    text.push_back(static_cast<char>(std::stoi(printed.substr(i, 2), nullptr, 16)));
  }
  return text;
}

struct Search {
  int done = 0;
  std::map<std::string, int> created;                                // by IP
  std::map<std::string, std::map<std::string, std::string>> values;  // IP -> OID -> text
};

void OnEvent(int32_t event, const TNetAddr* ip, const TDisSnmpData* data, void* context) {
  auto* s = static_cast<Search*>(context);
  if (event == DIS_SNMP_MGR_EVENT_SEARCH_DONE) ++s->done;
  // Created once, then updated as the agent's methods add answers.
  if ((event != DIS_SNMP_MGR_EVENT_ENTRY_CREATED && event != DIS_SNMP_MGR_EVENT_ENTRY_UPDATED) || data == nullptr) return;
  char text[KEX_NETADDR_TEXT_SIZE];
  TNetAddr_WriteText(ip, text);
  if (event == DIS_SNMP_MGR_EVENT_ENTRY_CREATED) ++s->created[text];
  for (ListNode* n = TList_First(&data->mibInfos); n != nullptr; n = TList_Next(&data->mibInfos, n)) {
    auto* info = TGenericList_Item<TSnmpMibInfo>(n);
    s->values[text][info->oid.text->data] = ValueText(info->value->data);
  }
}

}  // namespace

TEST(SnmpMgrLab, OneSearchReadsPrinterAndRouter) {
  REQUIRE_LAB();
  ASSERT_TRUE(kexInitializePeer());  // Net-SNMP and its print defaults
  TDisBase* base = DisBase_New();
  ASSERT_NE(base, nullptr);
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TDisSnmpMgr* mgr = DisSnmpMgr_New(base);
  ASSERT_NE(mgr, nullptr);
  Search s;
  TDisSnmpMgr_SetEventCallback(mgr, OnEvent, &s);
  const TNetAddr pc = dislab::Addr("pc");
  TDisSnmpMgr_SetLocalAddr(mgr, &pc);
  TDisSnmpConfItemList* defaults = DisPref_MakeDefaultSnmpConfList();
  ASSERT_EQ(TDisSnmpMgr_SetConfItems(mgr, defaults), KEX_E_OK);
  TDisSnmpConfItemList_Delete(defaults);
  TDisSnmpFinder_SetListenTime(mgr->finder, 3000);  // the agents answer at once

  ASSERT_EQ(TDisSnmpMgr_StartSearch(mgr), KEX_E_OK);
  EXPECT_TRUE(host.RunUntil([&] { return s.done > 0; }, 90000));
  EXPECT_FALSE(TDisSnmpMgr_GetUpdateState(mgr));

  for (const char* node : {"printer", "router"}) {
    SCOPED_TRACE(node);
    const std::string ip = dislab::Fact(node, "ip");
    EXPECT_EQ(s.created[ip], 1);
    auto& values = s.values[ip];
    EXPECT_EQ(values[".1.3.6.1.2.1.1.5.0"], dislab::Fact(node, "snmp_sysName"));
    EXPECT_EQ(values[".1.3.6.1.2.1.1.1.0"], dislab::Fact(node, "snmp_sysDescr"));
  }
  auto& printer = s.values[dislab::Fact("printer", "ip")];
  EXPECT_EQ(printer[".1.3.6.1.2.1.25.3.2.1.3.1"], dislab::Fact("printer", "snmp_hrDeviceDescr"));
  EXPECT_EQ(printer[".1.3.6.1.2.1.43.5.1.1.16.1"], dislab::Fact("printer", "snmp_prtGeneralPrinterName"));
  auto& router = s.values[dislab::Fact("router", "ip")];
  EXPECT_EQ(router[".1.3.6.1.2.1.1.4.0"], dislab::Fact("router", "snmp_sysContact"));
  EXPECT_EQ(router[".1.3.6.1.2.1.1.6.0"], dislab::Fact("router", "snmp_sysLocation"));

  TDisSnmpMgr_Delete(mgr);
  TDisBaseDrive_Delete(drive);
  TDisBase_Delete(base);
}

namespace {

// Makes the lab's LAN lossy for the life of the guard (`household impair`; the
// lab's switch namespace is reachable from pc), and clears it at the end.
class LossyLan {
 public:
  LossyLan(const char* loss, const char* delay) { ok_ = Run({"--loss", loss, "--delay", delay}); }
  ~LossyLan() { Run({"--clear"}); }
  bool ok() const { return ok_; }

 private:
  static bool Run(std::vector<std::string> args) {
    const char* lab = getenv("VELA_LAB_NAME");
    if (lab == nullptr) return false;
    args.insert(args.begin(), {std::string(VELA_SOURCE_DIR) + "/tools/lab/household", "impair", "--name", lab});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  bool ok_ = false;
};

}  // namespace

// On a lossy, slow line the printer's facts still arrive: requests are retried
// within seconds, and what a cut-off walk read is kept. Searches repeat (as the
// detection repeats them) until every fact is in, a few at most.
TEST(SnmpMgrLab, ALossyLineStillYieldsThePrintersFacts) {
  REQUIRE_LAB();
  ASSERT_TRUE(kexInitializePeer());
  LossyLan lossy("10", "50");
  ASSERT_TRUE(lossy.ok());
  TDisBase* base = DisBase_New();
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TDisSnmpMgr* mgr = DisSnmpMgr_New(base);
  ASSERT_NE(mgr, nullptr);
  std::map<std::string, std::string> facts;  // OID -> text, of every created or updated record
  struct Context {
    std::string printer;
    std::map<std::string, std::string>* facts;
    int done = 0;
  } ctx{dislab::Fact("printer", "ip"), &facts};
  TDisSnmpMgr_SetEventCallback(
      mgr,
      [](int32_t event, const TNetAddr* ip, const TDisSnmpData* data, void* context) {
        auto* c = static_cast<Context*>(context);
        if (event == DIS_SNMP_MGR_EVENT_SEARCH_DONE) ++c->done;
        if (data == nullptr || ip == nullptr) return;
        char text[KEX_NETADDR_TEXT_SIZE];
        TNetAddr_WriteText(ip, text);
        if (c->printer != text) return;
        for (ListNode* n = TList_First(&data->mibInfos); n != nullptr; n = TList_Next(&data->mibInfos, n)) {
          auto* info = TGenericList_Item<TSnmpMibInfo>(n);
          (*c->facts)[info->oid.text->data] = ValueText(info->value->data);
        }
      },
      &ctx);
  const TNetAddr pc = dislab::Addr("pc");
  TDisSnmpMgr_SetLocalAddr(mgr, &pc);
  TDisSnmpConfItemList* defaults = DisPref_MakeDefaultSnmpConfList();
  ASSERT_EQ(TDisSnmpMgr_SetConfItems(mgr, defaults), KEX_E_OK);
  TDisSnmpConfItemList_Delete(defaults);
  TDisSnmpFinder_SetListenTime(mgr->finder, 3000);

  const std::map<std::string, std::string> wanted = {
      {".1.3.6.1.2.1.1.5.0", dislab::Fact("printer", "snmp_sysName")},
      {".1.3.6.1.2.1.1.1.0", dislab::Fact("printer", "snmp_sysDescr")},
      {".1.3.6.1.2.1.25.3.2.1.3.1", dislab::Fact("printer", "snmp_hrDeviceDescr")},
      {".1.3.6.1.2.1.43.5.1.1.16.1", dislab::Fact("printer", "snmp_prtGeneralPrinterName")},
  };
  auto complete = [&] {
    for (const auto& [oid, text] : wanted)
      if (facts[oid] != text) return false;
    return true;
  };
  int searches = 0;
  for (; searches < 4 && !complete(); ++searches) {
    ASSERT_EQ(TDisSnmpMgr_StartSearch(mgr), KEX_E_OK);
    const int done = ctx.done;
    ASSERT_TRUE(host.RunUntil([&] { return ctx.done > done; }, 60000));
  }
  for (const auto& [oid, text] : wanted) EXPECT_EQ(facts[oid], text) << oid;
  RecordProperty("searches", searches);

  TDisSnmpMgr_Delete(mgr);
  TDisBaseDrive_Delete(drive);
  TDisBase_Delete(base);
}
