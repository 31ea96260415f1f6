// The UPnP manager against descriptions served on loopback (the HTTP engine is
// real libcurl, the XML reader real libxml2): the prefix rule, element matching,
// trimming and bounds, search-end deletion, refusals, failed fetches and the
// passive location rule. SSDP answers are fed to the manager's response callback;
// the SSDP engine itself is never driven, so nothing is multicast.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "dis/base/fake_clock.h"
#include "dis/base/kex_clock.h"
#include "dis/base/log_capture.h"
#include "dis/base/peer_init.h"
#include "dis/mgr/upnp_mgr.h"
#include "support/loopback_server.h"
#include "support/test_net.h"

namespace {

// Serves fixed answers by path on a loopback port and counts the requests.
class DescriptionServer {
 public:
  void Set(const std::string& path, int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[path] = {status, body};
  }
  int Hits(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return hits_[path];
  }
  std::string Url(const std::string& path) const { return server_.Url(path); }

 private:
  void Serve(int client) {
    const std::string path = vela_test::RequestPath(vela_test::ReadHttpRequest(client));
    std::pair<int, std::string> answer{404, ""};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++hits_[path];
      if (answers_.count(path) != 0) answer = answers_[path];
    }
    vela_test::SendAll(client, vela_test::HttpAnswer(answer.first, "X", answer.second, "Content-Type: text/xml\r\n"));
  }
  std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> answers_;
  std::map<std::string, int> hits_;
  vela_test::LoopbackServer server_{[this](int fd) { Serve(fd); }};  // last: serves what is above
};

struct Event {
  int32_t event;
  std::string ip;
  std::vector<std::pair<std::string, std::string>> elements;
};

std::string Text(const TNetAddr* ip) {
  char text[KEX_NETADDR_TEXT_SIZE];
  TNetAddr_WriteText(ip, text);
  return text;
}

void OnEvent(int32_t event, const TNetAddr* ip, const TDisUpnpData* data, void* context) {
  Event e{event, ip != nullptr ? Text(ip) : "", {}};
  if (data != nullptr) {
    for (ListNode* n = TList_First(&data->elements); n != nullptr; n = TList_Next(&data->elements, n)) {
      auto* el = TGenericList_Item<TDisUpnpElement>(n);
      e.elements.emplace_back(el->name->data, el->value->data);
    }
  }
  static_cast<std::vector<Event>*>(context)->push_back(e);
}

std::string Description(const std::string& inner) {
  return "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n<device>\n" + inner +
         "</device>\n</root>\n";
}

class UpnpMgrTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool started = kexInitializePeer();
    ASSERT_TRUE(started);
  }
  void SetUp() override {
    base_ = DisBase_New();
    ASSERT_NE(base_, nullptr);
    listener_ = DisPacketListener_New(base_);
    mgr_ = DisUpnpMgr_New(base_, listener_);
    ASSERT_NE(mgr_, nullptr);
    TDisUpnpMgr_SetEventCallback(mgr_, OnEvent, &events_);
  }
  void TearDown() override {
    TDisUpnpMgr_Delete(mgr_);
    TDisPacketListener_Delete(listener_);
    TDisBase_Delete(base_);
  }

  // Drives the HTTP and markup engines (never SSDP) until `done` or 5 s.
  bool Drive(const std::function<bool()>& done) {
    const uint32_t start = kexGetTickCountPeer();
    while (!done()) {
      if (kexGetTickCountPeer() - start > 5000) return false;
      TDisHttp_Progress(base_->http);
      TDisMarkupLangParser_Progress(base_->markupLangParser);
      usleep(1000);
    }
    return true;
  }
  bool Idle() { return mgr_->activeTasks.count == 0 && mgr_->passiveTasks.count == 0; }

  // One SSDP answer from `sender` carrying these headers.
  void Answer(const std::string& sender, const std::string& headers) {
    const std::string datagram = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\n" + headers + "\r\n";
    TNetAddr from{};
    ASSERT_TRUE(kex_net_parse_ipaddr(sender.c_str(), static_cast<int32_t>(sender.size()), &from));
    TSsdpResponse response{};
    TSsdpResponse_Initialize(&response, reinterpret_cast<const uint8_t*>(datagram.data()), datagram.size(), 1900,
                             &from);
    DisUpnpMgr_SsdpResponseCallback(mgr_->searchHandle, mgr_->searchTxn, &response, mgr_);
    TSsdpResponse_Finalize(&response);
  }
  // The listening window ends (as the SSDP engine would report it).
  void EndTransaction() {
    ListNode* handle = mgr_->searchHandle;
    TSsdpTxn* txn = mgr_->searchTxn;
    ASSERT_NE(handle, nullptr);
    TDisSsdp_CancelRequest(base_->ssdp, handle);
    DisUpnpMgr_SsdpEventCallback(0, handle, txn, mgr_);
  }
  bool SearchDone() {
    return !events_.empty() && events_.back().event == DIS_UPNP_MGR_EVENT_SEARCH_DONE;
  }
  // A whole search: answers, end of the window, fetches until SEARCH_DONE.
  void Search(const std::vector<std::pair<std::string, std::string>>& answers) {
    events_.clear();
    ASSERT_EQ(TDisUpnpMgr_StartSearch(mgr_), KEX_E_OK);
    for (const auto& a : answers) Answer(a.first, "LOCATION: " + a.second + "\r\n");
    EndTransaction();
    ASSERT_TRUE(Drive([&] { return SearchDone(); }));
  }

  TDisBase* base_ = nullptr;
  TDisPacketListener* listener_ = nullptr;
  TDisUpnpMgr* mgr_ = nullptr;
  std::vector<Event> events_;
  DescriptionServer server_;
};

}  // namespace

TEST(UpnpMgrNames, EventsAndElements) {
  EXPECT_STREQ(DisUpnpMgrEvent_Name(0), "DIS_UPNP_MGR_EVENT_ENTRY_CREATED");
  EXPECT_STREQ(DisUpnpMgrEvent_Name(3), "DIS_UPNP_MGR_EVENT_SEARCH_DONE");
  EXPECT_STREQ(DisUpnpMgrEvent_Name(4), "DIS_UPNP_MGR_EVENT_<Unknown>");
  EXPECT_EQ(DisUpnpElement_Index("FRIENDLYNAME"), DIS_UPNP_ELEMENT_FRIENDLY_NAME);
  EXPECT_EQ(DisUpnpElement_Index("modelnumber"), DIS_UPNP_ELEMENT_MODEL_NUMBER);
  EXPECT_EQ(DisUpnpElement_Index("friendlyNameX"), DIS_UPNP_ELEMENT_NONE);
  EXPECT_STREQ(DisUpnpElement_Name(DIS_UPNP_ELEMENT_MODEL_DESCRIPTION), "modelDescription");
  EXPECT_EQ(DisUpnpElement_Name(DIS_UPNP_ELEMENT_NONE), nullptr);
}

TEST_F(UpnpMgrTest, SameOrExtendingLocationIsFetchedOnce) {
  server_.Set("/desc.xml", 200, Description("<friendlyName>TV</friendlyName>\n"));
  ASSERT_EQ(TDisUpnpMgr_StartSearch(mgr_), KEX_E_OK);
  EXPECT_TRUE(TDisUpnpMgr_GetUpdateState(mgr_));
  // A header named "Location..." counts; the first that starts a task ends the walk.
  Answer("127.0.0.1", "ST: upnp:rootdevice\r\nLOCATION: " + server_.Url("/desc.xml") + "\r\n");
  Answer("127.0.0.1", "location: " + server_.Url("/desc.xml") + "\r\n");
  Answer("127.0.0.1", "Location: " + server_.Url("/desc.xml?more") + "\r\n");
  EXPECT_EQ(mgr_->activeTasks.count, 1);
  {
    LogCapture log;
    EXPECT_EQ(TDisUpnpMgr_StartSearch(mgr_), KEX_E_ILLSTAT);
    EXPECT_TRUE(log.Has("WARN", "TDisUpnpMgr_StartSearch", "Finding SSDP devices."));
  }
  EndTransaction();
  {
    LogCapture log;
    EXPECT_EQ(TDisUpnpMgr_StartSearch(mgr_), KEX_E_ILLSTAT);  // the fetch still runs
    EXPECT_TRUE(log.Has("WARN", "TDisUpnpMgr_StartSearch", "Fetching UPnP device infos."));
  }
  ASSERT_TRUE(Drive([&] { return SearchDone(); }));
  EXPECT_EQ(server_.Hits("/desc.xml"), 1);
  EXPECT_EQ(server_.Hits("/desc.xml?more"), 0);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].event, DIS_UPNP_MGR_EVENT_ENTRY_CREATED);
  EXPECT_EQ(events_[0].ip, "127.0.0.1");
  EXPECT_FALSE(TDisUpnpMgr_GetUpdateState(mgr_));
}

TEST_F(UpnpMgrTest, ElementsMatchIgnoringCaseTrimmedAndInDocumentOrder) {
  // Shift_JIS bytes of a Japanese name, declared in the XML declaration.
  const std::string sjis = "\x83\x65\x83\x8c\x83\x72";  // "テレビ"
  server_.Set("/d.xml", 200,
              "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<root><device>\n"
              "<DeviceType>urn:schemas-upnp-org:device:MediaServer:1</DeviceType>\n"
              "<FriendlyName>\n   Living " + sjis + "  \n</FriendlyName>\n"
              "<MANUFACTURER>Procter &amp; Gamble</MANUFACTURER>\n"
              "<modelName></modelName><modelNumber>  </modelNumber>\n"
              "<serialNumber>12345</serialNumber>\n"
              "<deviceList><device><deviceType>urn:x:device:Sub:1</deviceType></device></deviceList>\n"
              "</device></root>\n");
  Search({{"127.0.0.1", server_.Url("/d.xml")}});
  ASSERT_EQ(events_.size(), 2u);
  ASSERT_EQ(events_[0].event, DIS_UPNP_MGR_EVENT_ENTRY_CREATED);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"deviceType", "urn:schemas-upnp-org:device:MediaServer:1"},
      {"friendlyName", "Living \xe3\x83\x86\xe3\x83\xac\xe3\x83\x93"},
      {"manufacturer", "Procter & Gamble"},
      {"deviceType", "urn:x:device:Sub:1"},
  };
  EXPECT_EQ(events_[0].elements, expected);
}

TEST_F(UpnpMgrTest, OneDescriptionAddsBoundedElementsAndText) {
  std::string inner;
  for (int i = 0; i < DIS_UPNP_ELEMENTS_PER_RECORD + 40; ++i) {
    inner += "<modelName>" + (i == 0 ? std::string(5000, 'x') : "m" + std::to_string(i)) + "</modelName>";
  }
  server_.Set("/big.xml", 200, Description(inner));
  Search({{"127.0.0.1", server_.Url("/big.xml")}});
  ASSERT_EQ(events_[0].event, DIS_UPNP_MGR_EVENT_ENTRY_CREATED);
  ASSERT_EQ(events_[0].elements.size(), static_cast<size_t>(DIS_UPNP_ELEMENTS_PER_RECORD));
  EXPECT_EQ(events_[0].elements[0].second.size(), static_cast<size_t>(DIS_UPNP_ELEMENT_TEXT_LIMIT));
}

TEST_F(UpnpMgrTest, EntryNotSeenInASearchIsDeletedAtItsEnd) {
  server_.Set("/a.xml", 200, Description("<friendlyName>A</friendlyName>"));
  server_.Set("/b.xml", 200, Description("<friendlyName>B</friendlyName>"));
  Search({{"127.0.0.2", server_.Url("/a.xml")}, {"127.0.0.3", server_.Url("/b.xml")}});
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[0].event, DIS_UPNP_MGR_EVENT_ENTRY_CREATED);
  EXPECT_EQ(events_[1].event, DIS_UPNP_MGR_EVENT_ENTRY_CREATED);

  // The same description again: no event, the entry survives; b is gone.
  LogCapture log;
  Search({{"127.0.0.2", server_.Url("/a.xml")}});
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].event, DIS_UPNP_MGR_EVENT_ENTRY_DELETED);
  EXPECT_EQ(events_[0].ip, "127.0.0.3");
  EXPECT_EQ(events_[1].event, DIS_UPNP_MGR_EVENT_SEARCH_DONE);
  TNetAddr a = TestIpv4(127, 0, 0, 2);
  EXPECT_NE(TDisUpnpCacheMap_Lookup(&mgr_->cache, &a), nullptr);
  EXPECT_EQ(TDisUpnpCacheMap_Count(&mgr_->cache), 1);

  // A changed description of a known IP is added: UPDATED.
  server_.Set("/a2.xml", 200, Description("<friendlyName>A2</friendlyName>"));
  Search({{"127.0.0.2", server_.Url("/a2.xml")}});
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].event, DIS_UPNP_MGR_EVENT_ENTRY_UPDATED);
  EXPECT_EQ(TDisUpnpCacheMap_Lookup(&mgr_->cache, &a)->records.count, 2);

  EXPECT_TRUE(log.Has("INFO", "TDisUpnpMgr_SearchDone",
                      "entry not updated. delete the entry. addr=[127.0.0.3]"));
  EXPECT_EQ(server_.Hits("/a.xml"), 1) << "a location still valid is not fetched again";
}

TEST_F(UpnpMgrTest, FailedFetchesEndWithoutEvent) {
  server_.Set("/missing.xml", 404, "<html/>");
  server_.Set("/empty.xml", 200, "");
  LogCapture log;
  Search({{"127.0.0.1", server_.Url("/missing.xml")}, {"127.0.0.2", server_.Url("/empty.xml")},
          {"127.0.0.3", "http://127.0.0.1:1/refused.xml"}});
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].event, DIS_UPNP_MGR_EVENT_SEARCH_DONE);
  EXPECT_EQ(TDisUpnpCacheMap_Count(&mgr_->cache), 0);
  const TNetAddr lo = TestLoopback();
  EXPECT_EQ(TDisUpnpMgr_StartTask(mgr_, &lo, "ftp://127.0.0.1/d.xml", true), KEX_E_NOTSUPPORTED);
  EXPECT_TRUE(log.Has("INFO", "DisUpnpMgrTask_HttpEventCallback", "scode=[404]"));
  EXPECT_TRUE(log.Has("INFO", "DisUpnpMgrTask_HttpEventCallback", "HTTP status code is not 200. ignored."));
  EXPECT_TRUE(log.Has("INFO", "DisUpnpMgrTask_HttpEventCallback", "No XML data exists."));
  EXPECT_TRUE(log.Has("WARN", "TDisUpnpMgr_StartTask", "IPv6 unsupported."));
}

TEST(UpnpMgrLocation, PassiveLocationLineOfAnSsdpMessage) {
  struct Case {
    const char* message;
    const char* location;  // null: ignored
  } cases[] = {
      {"NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nLOCATION: http://10.0.0.5:8200/rootDesc.xml\r\n\r\n",
       "http://10.0.0.5:8200/rootDesc.xml"},
      {"HTTP/1.1 200 OK\r\n  location:   http://10.0.0.5/d.xml \t\r\nLOCATION: http://other/\r\n",
       "http://10.0.0.5/d.xml"},
      {"NOTIFY * HTTP/1.1\nLocation:<http://10.0.0.5/x.xml>\n", "http://10.0.0.5/x.xml>"},
      {"NOTIFY * HTTP/1.1\r\nLOCATION: https://10.0.0.5/d.xml\r\n", nullptr},  // only http:// counts
      {"NOTIFY * HTTP/1.1\r\nNT: upnp:rootdevice\r\n\r\n", nullptr},
      {"LOCATION: http://10.0.0.5/first-line-is-skipped.xml\r\n", nullptr},
      {"NOTIFY * HTTP/1.1\r\nLOCATION: http://\r\n", "http://"},
      {"NOTIFY * HTTP/1.1\r\nLOCATIO", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const char* location = nullptr;
    int32_t length = 0;
    const bool found =
        DisUpnpMgr_ParseLocation(c.message, static_cast<int32_t>(strlen(c.message)), &location, &length);
    ASSERT_EQ(found, c.location != nullptr);
    if (found) {
      EXPECT_EQ(std::string(location, static_cast<size_t>(length)), c.location);
    }
  }
}

TEST_F(UpnpMgrTest, CapturedAnnouncementFetchesWhileListening) {
  server_.Set("/tv.xml", 200, Description("<friendlyName>TV</friendlyName>"));
  const std::string text = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nLOCATION: " +
                           server_.Url("/tv.xml") + "\r\nNTS: ssdp:alive\r\n\r\n";
  TString* body = String_NewCS(text.c_str());
  const uint8_t mac[6] = {2, 0x77, 0, 0, 0, 0x22};
  const TNetAddr from = TestIpv4(127, 0, 0, 9);
  TDisSsdpData* packet = DisSsdpData_New(mac, &from, body);
  ASSERT_NE(packet, nullptr);

  EXPECT_EQ(TDisUpnpMgr_StartListenPacket(mgr_), KEX_E_OK);
  {
    LogCapture log;
    EXPECT_EQ(TDisUpnpMgr_StartListenPacket(mgr_), KEX_E_ILLSTAT);
    EXPECT_TRUE(log.Has("WARN", "TDisUpnpMgr_StartListenPacket", "packet listener already active."));
  }
  DisUpnpMgr_PacketCallback(packet, mgr_);
  DisUpnpMgr_PacketCallback(packet, mgr_);  // the same location while the first runs
  EXPECT_EQ(mgr_->passiveTasks.count, 1);
  EXPECT_FALSE(TDisUpnpMgr_GetUpdateState(mgr_));  // passive fetches are no search
  ASSERT_TRUE(Drive([&] { return Idle(); }));
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].event, DIS_UPNP_MGR_EVENT_ENTRY_CREATED);
  EXPECT_EQ(events_[0].ip, "127.0.0.9");
  EXPECT_EQ(server_.Hits("/tv.xml"), 1);

  // The same announcement again: the description is known, nothing is fetched.
  DisUpnpMgr_PacketCallback(packet, mgr_);
  EXPECT_EQ(mgr_->passiveTasks.count, 0);

  // Stopping cancels what runs (a fetch for another location); nothing more arrives.
  TString* otherBody = String_NewCS(("NOTIFY * HTTP/1.1\r\nLOCATION: " + server_.Url("/tv2.xml") + "\r\n\r\n").c_str());
  TDisSsdpData* other = DisSsdpData_New(mac, &from, otherBody);
  DisUpnpMgr_PacketCallback(other, mgr_);
  TDisSsdpData_Delete(other);
  TString_Delete(otherBody);
  EXPECT_EQ(mgr_->passiveTasks.count, 1);
  EXPECT_EQ(TDisUpnpMgr_StopListenPacket(mgr_), KEX_E_OK);
  EXPECT_EQ(mgr_->passiveTasks.count, 0);
  {
    LogCapture log;
    EXPECT_EQ(TDisUpnpMgr_StopListenPacket(mgr_), KEX_E_ILLSTAT);
    EXPECT_TRUE(log.Has("WARN", "TDisUpnpMgr_StopListenPacket", "packet listener is not active."));
  }
  for (int i = 0; i < 50; ++i) TDisHttp_Progress(base_->http), usleep(1000);
  EXPECT_EQ(events_.size(), 1u);

  EXPECT_EQ(TDisUpnpMgr_ClearCache(mgr_, &from), KEX_E_OK);
  EXPECT_EQ(TDisUpnpCacheMap_Count(&mgr_->cache), 0);
  TDisSsdpData_Delete(packet);
  TString_Delete(body);
}

namespace {

// A captured announcement of `location` from `from`, with this CACHE-CONTROL line (or none).
void Announce(TDisUpnpMgr* mgr, const TNetAddr& from, const std::string& location, const char* cacheControl) {
  std::string text = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n";
  if (cacheControl != nullptr) text += std::string("CACHE-CONTROL: ") + cacheControl + "\r\n";
  text += "LOCATION: " + location + "\r\nNTS: ssdp:alive\r\n\r\n";
  TString* body = String_NewCS(text.c_str());
  const uint8_t mac[6] = {2, 0x77, 0, 0, 0, from.address[3]};
  TDisSsdpData* packet = DisSsdpData_New(mac, &from, body);
  DisUpnpMgr_PacketCallback(packet, mgr);
  TDisSsdpData_Delete(packet);
  TString_Delete(body);
}

}  // namespace

// On a stepped clock: announcements every few seconds fetch a location once; a
// changed location, another device at the location, and the end of the
// announced max-age (at least a minute) fetch it again.
TEST_F(UpnpMgrTest, AnnouncedLocationIsFetchedOnceUntilItChangesOrItsMaxAgeRunsOut) {
  FakeClock clock(5000);
  server_.Set("/tv.xml", 200, Description("<friendlyName>TV</friendlyName>"));
  server_.Set("/tv2.xml", 200, Description("<friendlyName>TV 2</friendlyName>"));
  const TNetAddr tv = TestIpv4(127, 0, 0, 22), stb = TestIpv4(127, 0, 0, 29);
  auto settle = [&] {
    for (int i = 0; i < 5000 && !Idle(); ++i) {
      TDisHttp_Progress(base_->http);
      TDisMarkupLangParser_Progress(base_->markupLangParser);
      usleep(1000);
    }
    return Idle();
  };
  Announce(mgr_, tv, server_.Url("/tv.xml"), "max-age=120");
  ASSERT_TRUE(settle());
  EXPECT_EQ(server_.Hits("/tv.xml"), 1);
  for (int i = 0; i < 11; ++i) {  // every 10 s for the max-age less a bit
    clock.Advance(10000);
    Announce(mgr_, tv, server_.Url("/tv.xml"), "max-age=120");
    EXPECT_EQ(mgr_->passiveTasks.count, 0) << "announcement " << i;
  }
  // The device announces another location: fetched at once.
  Announce(mgr_, tv, server_.Url("/tv2.xml"), "max-age=120");
  ASSERT_TRUE(settle());
  EXPECT_EQ(server_.Hits("/tv2.xml"), 1);
  // The first location's max-age runs out: fetched again (the same record: no event).
  clock.Advance(10001);
  Announce(mgr_, tv, server_.Url("/tv.xml"), "max-age=120");
  ASSERT_TRUE(settle());
  EXPECT_EQ(server_.Hits("/tv.xml"), 2);
  // Another device at the same location.
  Announce(mgr_, stb, server_.Url("/tv.xml"), "max-age=120");
  ASSERT_TRUE(settle());
  EXPECT_EQ(server_.Hits("/tv.xml"), 3);
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[0].event, DIS_UPNP_MGR_EVENT_ENTRY_CREATED);
  EXPECT_EQ(events_[1].event, DIS_UPNP_MGR_EVENT_ENTRY_UPDATED);
  EXPECT_EQ(events_[2].event, DIS_UPNP_MGR_EVENT_ENTRY_CREATED);
  EXPECT_EQ(events_[2].ip, "127.0.0.29");

  // A max-age of 0 (or none that parses) cannot ask for a fetch more than once a minute.
  server_.Set("/plug.xml", 200, Description("<friendlyName>Plug</friendlyName>"));
  const TNetAddr plug = TestIpv4(127, 0, 0, 30);
  Announce(mgr_, plug, server_.Url("/plug.xml"), "max-age=0");
  ASSERT_TRUE(settle());
  clock.Advance(59000);
  Announce(mgr_, plug, server_.Url("/plug.xml"), "max-age=0");
  EXPECT_EQ(mgr_->passiveTasks.count, 0);
  clock.Advance(1001);
  Announce(mgr_, plug, server_.Url("/plug.xml"), "max-age=0");
  ASSERT_TRUE(settle());
  EXPECT_EQ(server_.Hits("/plug.xml"), 2);

  // A failed fetch is not repeated for every announcement either.
  server_.Set("/gone.xml", 404, "");
  Announce(mgr_, plug, server_.Url("/gone.xml"), nullptr);
  ASSERT_TRUE(settle());
  Announce(mgr_, plug, server_.Url("/gone.xml"), nullptr);
  EXPECT_EQ(mgr_->passiveTasks.count, 0);
  EXPECT_EQ(server_.Hits("/gone.xml"), 1);
}

TEST(UpnpLocationCache, MaxAgeParsingAndTheBound) {
  struct Case {
    const char* value;
    int32_t seconds;
  } cases[] = {
      {"max-age=1800", 1800}, {"MAX-AGE = 60", 60}, {"no-cache, max-age=\"90\"", 90}, {"private", -1},
      {"max-age=", -1},       {"max-age=99999999999999", DIS_UPNP_LOCATION_MAX_MAX_AGE_S + 1},
      {"s-maxage=5", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(DisUpnp_ParseMaxAge(c.value, static_cast<int32_t>(strlen(c.value))), c.seconds);
  }
  const std::string notify = "NOTIFY * HTTP/1.1\r\nCache-Control:max-age=300\r\nLOCATION: http://x/\r\n\r\n";
  EXPECT_EQ(DisUpnpMgr_ParseMaxAge(notify.data(), static_cast<int32_t>(notify.size())), 300);

  TDisUpnpLocationCache cache;
  ASSERT_TRUE(TDisUpnpLocationCache_Initialize(&cache));
  const TNetAddr ip = TestIpv4(127, 0, 0, 5);
  for (int i = 0; i < DIS_UPNP_LOCATION_CACHE_LIMIT + 10; ++i) {
    const std::string url = "http://127.0.0.5/" + std::to_string(i);
    TDisUpnpLocationCache_Note(&cache, url.c_str(), &ip, 1000, 60 + i, true);
  }
  EXPECT_EQ(TDisUpnpLocationCache_Count(&cache), DIS_UPNP_LOCATION_CACHE_LIMIT);
  EXPECT_EQ(TDisUpnpLocationCache_Find(&cache, "http://127.0.0.5/0", &ip, 1000), nullptr) << "the stalest went";
  EXPECT_NE(TDisUpnpLocationCache_Find(&cache, "http://127.0.0.5/265", &ip, 1000), nullptr);
  TDisUpnpLocationCache_Finalize(&cache);
}

TEST_F(UpnpMgrTest, CancelSearchDropsFetchesWithoutEvents) {
  server_.Set("/c.xml", 200, Description("<friendlyName>C</friendlyName>"));
  ASSERT_EQ(TDisUpnpMgr_StartSearch(mgr_), KEX_E_OK);
  Answer("127.0.0.1", "LOCATION: " + server_.Url("/c.xml") + "\r\n");
  EXPECT_EQ(TDisUpnpMgr_CancelSearch(mgr_), KEX_E_OK);
  EXPECT_FALSE(TDisUpnpMgr_GetUpdateState(mgr_));
  for (int i = 0; i < 50; ++i) TDisHttp_Progress(base_->http), usleep(1000);
  EXPECT_TRUE(events_.empty());
  // A fetch left running is freed with the manager.
  ASSERT_EQ(TDisUpnpMgr_StartSearch(mgr_), KEX_E_OK);
  Answer("127.0.0.1", "LOCATION: " + server_.Url("/c.xml") + "\r\n");
}

TEST_F(UpnpMgrTest, EventWithoutCallbackIsDropped) {
  server_.Set("/n.xml", 200, Description("<friendlyName>N</friendlyName>"));
  TDisUpnpMgr_SetEventCallback(mgr_, nullptr, nullptr);
  LogCapture log;
  ASSERT_EQ(TDisUpnpMgr_StartSearch(mgr_), KEX_E_OK);
  Answer("127.0.0.1", "LOCATION: " + server_.Url("/n.xml") + "\r\n");
  EndTransaction();
  ASSERT_TRUE(Drive([&] { return !TDisUpnpMgr_GetUpdateState(mgr_); }));
  EXPECT_EQ(TDisUpnpCacheMap_Count(&mgr_->cache), 1);
  EXPECT_TRUE(log.Has("WARN", "TDisUpnpMgr_NotifyEvent", "callback function is not set."));
}

TEST(UpnpCacheMap, KeepsDistinctDescriptionsPerIpUpToItsBound) {
  TDisUpnpCacheMap* map = DisUpnpCacheMap_New();
  ASSERT_NE(map, nullptr);
  const TNetAddr ip = TestIpv4(192, 168, 77, 22);
  std::vector<int32_t> outcomes;
  for (int i = 0; i < DIS_UPNP_CACHE_RECORDS_PER_IP + 2; ++i) {
    TString* location = String_NewCS(("http://192.168.77.22/" + std::to_string(i)).c_str());
    TDisUpnpData* record = DisUpnpData_New(&ip, location);
    outcomes.push_back(TDisUpnpCacheMap_Store(map, record));
    if (i == 0) {
      EXPECT_EQ(TDisUpnpCacheMap_Store(map, record), DIS_UPNP_CACHE_STORED_EXISTING);
    }
    TDisUpnpData_Delete(record);
    TString_Delete(location);
  }
  EXPECT_EQ(outcomes.front(), DIS_UPNP_CACHE_STORED_NEW_ENTRY);
  EXPECT_EQ(outcomes[DIS_UPNP_CACHE_RECORDS_PER_IP - 1], DIS_UPNP_CACHE_STORED_ADDED);
  EXPECT_EQ(outcomes[DIS_UPNP_CACHE_RECORDS_PER_IP], DIS_UPNP_CACHE_STORE_REFUSED);
  EXPECT_EQ(TDisUpnpCacheMap_Lookup(map, &ip)->records.count, DIS_UPNP_CACHE_RECORDS_PER_IP);
  TDisUpnpCacheMap_ClearSeen(map);
  EXPECT_FALSE(TDisUpnpCacheMap_Lookup(map, &ip)->seen);
  EXPECT_EQ(TDisUpnpCacheMap_Remove(map, &ip), KEX_E_OK);
  EXPECT_EQ(TDisUpnpCacheMap_Remove(map, &ip), KEX_E_NOTFOUND);
  TDisUpnpCacheMap_Delete(map);
}

TEST_F(UpnpMgrTest, HandlerMayCancelTheSearchFromAnEvent) {
  server_.Set("/1.xml", 200, Description("<friendlyName>One</friendlyName>"));
  server_.Set("/2.xml", 200, Description("<friendlyName>Two</friendlyName>"));
  struct Ctx {
    TDisUpnpMgr* mgr;
    std::vector<int32_t> events;
  } ctx{mgr_, {}};
  TDisUpnpMgr_SetEventCallback(
      mgr_,
      [](int32_t event, const TNetAddr*, const TDisUpnpData*, void* c) {
        auto* ctx = static_cast<Ctx*>(c);
        ctx->events.push_back(event);
        if (event == DIS_UPNP_MGR_EVENT_ENTRY_CREATED) TDisUpnpMgr_CancelSearch(ctx->mgr);
      },
      &ctx);
  ASSERT_EQ(TDisUpnpMgr_StartSearch(mgr_), KEX_E_OK);
  Answer("127.0.0.2", "LOCATION: " + server_.Url("/1.xml") + "\r\n");
  Answer("127.0.0.3", "LOCATION: " + server_.Url("/2.xml") + "\r\n");
  EndTransaction();
  ASSERT_TRUE(Drive([&] { return !ctx.events.empty() && Idle(); }));
  for (int i = 0; i < 20; ++i) TDisHttp_Progress(base_->http), TDisMarkupLangParser_Progress(base_->markupLangParser);
  EXPECT_EQ(ctx.events, std::vector<int32_t>{DIS_UPNP_MGR_EVENT_ENTRY_CREATED});  // no SEARCH_DONE after a cancel
  EXPECT_FALSE(TDisUpnpMgr_GetUpdateState(mgr_));
  EXPECT_EQ(TDisUpnpMgr_StartSearch(mgr_), KEX_E_OK);
}
