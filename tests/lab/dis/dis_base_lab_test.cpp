// One poll host drives every engine of a TDisBase together: an NBNS query, an
// SSDP search, page fetches and their markup, TCP and SYN scans, a Telnet
// banner and a timer, all on this thread through timers 100 to 113.
#include <sys/socket.h>

#include "dis/base/poll_host.h"
#include "dis/proto/dis_base_drive.h"
#include "dis/proto/syn_scanner.h"
#include "dis_lab_util.h"

namespace {

struct State {
  TDisBase* base = nullptr;
  int pending = 0;
  std::string nbnsName;
  bool ssdpSawTv = false;
  std::string title;
  int32_t scanOpen = 0;
  std::string banner;
  int timerFired = 0;
  std::string page;
};

void Done(State* s) { --s->pending; }

}  // namespace

TEST(DisBaseLab, OneHostLoopDrivesAllEngines) {
  REQUIRE_LAB();
  State s;
  s.base = DisBase_New();
  ASSERT_NE(s.base, nullptr);
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(s.base, &host);
  TNetAddr pc = dislab::Addr("pc"), nas = dislab::Addr("nas"), printer = dislab::Addr("printer"),
           cam = dislab::Addr("cam");

  // NBNS
  TNbnsMessage* nbns = NbnsMessage_New(&nas, nullptr);
  ++s.pending;
  TDisNbns_SendRequest(
      s.base->nbns, nbns,
      [](TNbnsMessage* m, ListNode*, int32_t failure, void* d) {
        auto* s = static_cast<State*>(d);
        if (failure == 0) s->nbnsName = TNbnsMessage_GetHostName(m)->data;
        Done(s);
      },
      &s);

  // SSDP
  TNetAddr group{};
  kex_net_parse_ipaddr("239.255.255.250", 15, &group);
  TSsdpTxn* txn = SsdpTxn_New(&group, &pc);
  ++s.pending;
  TDisSsdp_SendRequest(
      s.base->ssdp, txn, [](int32_t, ListNode*, TSsdpTxn*, void* d) { Done(static_cast<State*>(d)); },
      [](ListNode*, TSsdpTxn*, TSsdpResponse* r, void* d) {
        const std::string* location = THttpHeaderList_FindNoCase(&r->headers, "LOCATION");
        if (location != nullptr && *location == dislab::Fact("tv", "upnp_location"))
          static_cast<State*>(d)->ssdpSawTv = true;
      },
      &s);

  // HTTP, then the markup reader on what arrived
  THttpRequest* request = TDisHttp_MakeHttpRequest(s.base->http);
  const std::string url = "http://" + dislab::Fact("printer", "ip") + "/";
  ++s.pending;
  TDisHttp_SendRequest(
      s.base->http, request, url.c_str(),
      [](THttpRequest* r, ListNode*, int32_t, void* d) {
        auto* s = static_cast<State*>(d);
        s->page.assign(reinterpret_cast<char*>(r->body.data), static_cast<size_t>(r->body.size));
        static TMarkupLangHandlers h{};
        h.startElement = [](void* d, const char* name, const char**, int32_t) {
          if (std::string(name) == "title") static_cast<State*>(d)->title.clear(), static_cast<State*>(d)->title += '\x01';
        };
        h.endElement = [](void* d, const char* name) {
          auto* s = static_cast<State*>(d);
          if (std::string(name) == "title" && !s->title.empty() && s->title[0] == '\x01') s->title.erase(0, 1);
        };
        h.characters = [](void* d, const char* text, int32_t length) {
          auto* s = static_cast<State*>(d);
          if (!s->title.empty() && s->title[0] == '\x01') s->title.append(text, static_cast<size_t>(length));
        };
        TMarkupLangReader* reader =
            HtmlReader_New(s->page.data(), static_cast<int32_t>(s->page.size()), &h, s);
        TDisMarkupLangParser_StartParse(
            s->base->markupLangParser, reader,
            [](int32_t, ListNode*, TMarkupLangReader* reader, void* d) {
              TMarkupLangReader_Delete(reader);
              Done(static_cast<State*>(d));
            },
            s);
        TDisHttp_TidyHttpRequest(s->base->http, r);
      },
      &s);

  // Port scans, TCP and SYN
  uint8_t printerMac[6], pcMac[6];
  ASSERT_TRUE(dislab::Mac("printer", printerMac) && dislab::Mac("pc", pcMac));
  auto onScan = [](int32_t kind, TPortScanner* scanner, ListNode*, void* d) {
    auto* s = static_cast<State*>(d);
    if (kind == PORT_SCAN_OPEN) ++s->scanOpen;
    TPortScanner_Release(scanner);
    Done(s);
  };
  s.pending += 2;
  TDisPortScanner_StartScan(s.base->portScanner, &TcpPortScanner_New(&printer, 9100)->base, onScan, &s);
  TDisPortScanner_StartScan(s.base->portScanner,
                            &SynPortScanner_New(printerMac, &printer, 9100, pcMac, &pc, "eth0")->base, onScan, &s);

  // Telnet banner
  TTelnet* telnet = Telnet_New(
      &cam, 23,
      [](int32_t event, TTelnet* t, const uint8_t* bytes, int32_t length, void* d) {
        auto* s = static_cast<State*>(d);
        if (event == TELNET_EVENT_RECV_DATA && s->banner.size() < 4096)
          s->banner.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        if (event == TELNET_EVENT_NEED_SEND) send(t->sock, bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
      },
      &s);
  ++s.pending;
  TDisTelnet_StartConnect(
      s.base->telnet, telnet,
      [](int32_t, ListNode* task, TTelnet*, void* d) {
        auto* s = static_cast<State*>(d);
        TDisTelnet_CancelConnect(s->base->telnet, task);
        Done(s);
      },
      &s);

  // A timer of the timer engine
  ++s.pending;
  TDisTimer_StartTimer(
      s.base->timer, 1000,
      [](TTimerHandle, void* d) {
        static_cast<State*>(d)->timerFired++;
        Done(static_cast<State*>(d));
      },
      &s);

  EXPECT_TRUE(host.RunUntil([&] { return s.pending == 0; }, 30000)) << s.pending << " left";
  EXPECT_EQ(s.nbnsName, dislab::Fact("nas", "netbios_name"));
  EXPECT_TRUE(s.ssdpSawTv);
  EXPECT_EQ(s.title, dislab::Fact("printer", "http_title"));
  EXPECT_EQ(s.scanOpen, 2);
  EXPECT_NE(s.banner.find(dislab::Fact("cam", "telnet_banner")), std::string::npos);
  EXPECT_EQ(s.timerFired, 1);
  host.RunUntil(nullptr, 300);
  EXPECT_TRUE(host.ArmedTimers().empty());  // every engine idle: nothing driven any more

  TDisBaseDrive_Delete(drive);
  TNbnsMessage_Delete(nbns);
  TSsdpTxn_Delete(txn);
  TTelnet_Delete(telnet);
  TDisBase_Delete(s.base);
}
