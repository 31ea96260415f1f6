// The markup readers: chunking at the 512-byte boundary, the time budget and
// six readers per call, real HTML and XML documents through libxml2, and
// hostile XML (entity expansion, external entities) that must stay harmless.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "dis/proto/markup_parser.h"
#include "support/test_net.h"

namespace {

struct Recorder {
  std::vector<std::pair<int32_t, int32_t>> chunks;  // (length, terminate)
  int sleepMs = 0;
};

std::map<TMarkupLangReader*, Recorder*> g_recorders;

int32_t RecordChunk(TMarkupLangReader* reader, const char*, int32_t length, int32_t terminate) {
  Recorder* r = g_recorders[reader];
  r->chunks.push_back({length, terminate});
  if (r->sleepMs) usleep(r->sleepMs * 1000);
  return 0;
}

void FreeReader(TMarkupLangReader* reader) {
  g_recorders.erase(reader);
  delete reader;
}

TMarkupLangReader* RecordingReader(const std::string& bytes, Recorder* recorder) {
  auto* reader = new TMarkupLangReader{};
  EXPECT_TRUE(TMarkupLangReader_Initialize(reader, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr,
                                           RecordChunk, FreeReader));
  g_recorders[reader] = recorder;
  return reader;
}

// Collects element names and the text of named elements.
struct Collected {
  std::vector<std::string> elements;
  std::string current;
  std::map<std::string, std::string> text;
  std::map<std::string, std::string> attributes;
  bool started = false, ended = false;
};

TMarkupLangHandlers CollectingHandlers() {
  TMarkupLangHandlers h{};
  h.startDocument = [](void* d) { static_cast<Collected*>(d)->started = true; };
  h.endDocument = [](void* d) { static_cast<Collected*>(d)->ended = true; };
  h.startElement = [](void* d, const char* name, const char** atts, int32_t count) {
    auto* c = static_cast<Collected*>(d);
    c->elements.push_back(name);
    c->current = name;
    for (int32_t i = 0; i < count; ++i) {
      if (atts[2 * i + 1] == nullptr) ADD_FAILURE() << "null value of attribute " << atts[2 * i];
      c->attributes[atts[2 * i]] = atts[2 * i + 1] != nullptr ? atts[2 * i + 1] : "(null)";
    }
  };
  h.endElement = [](void* d, const char*) { static_cast<Collected*>(d)->current.clear(); };
  h.characters = [](void* d, const char* text, int32_t length) {
    auto* c = static_cast<Collected*>(d);
    if (!c->current.empty()) c->text[c->current].append(text, static_cast<size_t>(length));
  };
  return h;
}

KEX_RESULT ReadAll(TMarkupLangReader* reader) {
  KEX_RESULT rc;
  while ((rc = TMarkupLangReader_Read(reader, MARKUP_BUDGET_MS)) == KEX_E_WOULDBLOCK) {
  }
  return rc;
}

}  // namespace

TEST(MarkupReader, ChunksAroundThe512ByteBoundary) {
  struct Case {
    size_t size;
    std::vector<std::pair<int32_t, int32_t>> chunks;
  };
  const std::vector<Case> cases = {
      {1, {{1, 1}}},
      {511, {{511, 1}}},
      {512, {{512, 0}, {0, 1}}},
      {513, {{512, 0}, {1, 1}}},
      {1536, {{512, 0}, {512, 0}, {512, 0}, {0, 1}}},
  };
  for (const auto& c : cases) {
    std::string bytes(c.size, 'x');
    Recorder recorder;
    TMarkupLangReader* reader = RecordingReader(bytes, &recorder);
    EXPECT_EQ(ReadAll(reader), KEX_E_EOF) << c.size;
    EXPECT_EQ(recorder.chunks, c.chunks) << c.size;
    EXPECT_EQ(TMarkupLangReader_Read(reader, 5), KEX_E_EOF);  // nothing fed after the end
    TMarkupLangReader_Delete(reader);
  }
}

TEST(MarkupReader, InitializeRefusesMissingDataAndHandlers) {
  TMarkupLangReader reader{};
  EXPECT_FALSE(TMarkupLangReader_Initialize(nullptr, "x", 1, nullptr, RecordChunk, FreeReader));
  EXPECT_FALSE(TMarkupLangReader_Initialize(&reader, "x", 0, nullptr, RecordChunk, FreeReader));
  EXPECT_FALSE(TMarkupLangReader_Initialize(&reader, nullptr, 1, nullptr, RecordChunk, FreeReader));
  EXPECT_FALSE(TMarkupLangReader_Initialize(&reader, "x", 1, nullptr, nullptr, FreeReader));
  EXPECT_EQ(XmlReader_New("", 0, nullptr, nullptr), nullptr);
}

TEST(MarkupReader, EngineAdvancesSixReadersPerCallWithinTheBudget) {
  std::string bytes(4096, 'x');
  TDisMarkupLangParser* engine = DisMarkupLangParser_New();
  std::vector<Recorder> recorders(7);
  std::vector<int> finished;
  for (auto& r : recorders) {
    r.sleepMs = 6;  // one chunk already spends the 5 ms budget
    TDisMarkupLangParser_StartParse(
        engine, RecordingReader(bytes, &r),
        [](int32_t failure, ListNode*, TMarkupLangReader* reader, void* data) {
          static_cast<std::vector<int>*>(data)->push_back(failure);
          TMarkupLangReader_Delete(reader);
        },
        &finished);
  }
  EXPECT_EQ(TDisMarkupLangParser_Progress(engine), KEX_E_WOULDBLOCK);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(recorders[i].chunks.size(), 1u) << i;
  EXPECT_EQ(recorders[6].chunks.size(), 0u);
  for (auto& r : recorders) r.sleepMs = 0;
  while (TDisMarkupLangParser_Progress(engine) == KEX_E_WOULDBLOCK) {
  }
  EXPECT_EQ(finished, std::vector<int>(7, 0));
  EXPECT_EQ(TDisMarkupLangParser_Progress(engine), KEX_E_OK);
  TDisMarkupLangParser_Delete(engine);
}

TEST(MarkupReader, HtmlTitleAcrossChunksAndBrokenMarkup) {
  std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Office Printer";
  page += std::string(600, ' ');  // the title text spans a chunk boundary
  page += "MX-200</title></head><body><p>unclosed <b>tags<table><tr><td>x";
  page += "<form><input type=checkbox checked name=wps><option selected></form></body></html>";
  Collected c;
  TMarkupLangHandlers h = CollectingHandlers();
  TMarkupLangReader* reader = HtmlReader_New(page.data(), static_cast<int32_t>(page.size()), &h, &c);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(ReadAll(reader), KEX_E_EOF);
  EXPECT_TRUE(c.started && c.ended);
  EXPECT_EQ(c.text["title"], "Office Printer" + std::string(600, ' ') + "MX-200");
  EXPECT_EQ(c.attributes["charset"], "utf-8");
  // Attributes written without a value reach the handlers as empty texts.
  EXPECT_EQ(c.attributes["checked"], "");
  EXPECT_EQ(c.attributes["selected"], "");
  EXPECT_EQ(c.attributes["name"], "wps");
  TMarkupLangReader_Delete(reader);
}

TEST(MarkupReader, XmlDescriptionGivesFriendlyName) {
  const std::string xml =
      "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
      "</specVersion><device><deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
      "<friendlyName>Living Room TV</friendlyName><manufacturer>Example &amp; Co</manufacturer></device></root>";
  Collected c;
  TMarkupLangHandlers h = CollectingHandlers();
  TMarkupLangReader* reader = XmlReader_New(xml.data(), static_cast<int32_t>(xml.size()), &h, &c);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(ReadAll(reader), KEX_E_EOF);
  EXPECT_EQ(c.text["friendlyName"], "Living Room TV");
  EXPECT_EQ(c.text["manufacturer"], "Example & Co");
  TMarkupLangReader_Delete(reader);
}

TEST(MarkupReader, HostileXmlStaysSmallAndNeverFetchesAnything) {
  std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lollollollollollollollollollol\">\n";
  std::string prev = "lol";
  for (int i = 1; i <= 9; ++i) {
    std::string name = "lol" + std::to_string(i);
    bomb += "<!ENTITY " + name + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&" + prev + ";";
    bomb += "\">\n";
    prev = name;
  }
  // The external entity and the external subset point at a listener that
  // would see any fetch as a pending connection.
  uint16_t port = 0;
  int listener = ListenOnLoopback(&port);
  ASSERT_GE(listener, 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/evil.dtd";
  bomb.replace(bomb.find("<!DOCTYPE lolz ["), 16, "<!DOCTYPE lolz SYSTEM \"" + url + "\" [");
  bomb += "<!ENTITY ext SYSTEM \"" + url + "\">\n]>\n<root><friendlyName>&lol9;&ext;</friendlyName></root>";
  Collected c;
  TMarkupLangHandlers h = CollectingHandlers();
  TMarkupLangReader* reader = XmlReader_New(bomb.data(), static_cast<int32_t>(bomb.size()), &h, &c);
  ASSERT_NE(reader, nullptr);
  KEX_RESULT rc = ReadAll(reader);
  EXPECT_TRUE(rc == KEX_E_EOF || rc > 0) << rc;
  EXPECT_LT(c.text["friendlyName"].size(), 1024u);
  TMarkupLangReader_Delete(reader);
  pollfd pending{listener, POLLIN, 0};
  EXPECT_EQ(0, poll(&pending, 1, 0)) << "the reader connected to the entity's server";
  close(listener);
}
