// Fetched documents through the markup readers: the tv's description gives its
// friendlyName, the printer's page its title.
#include "dis/proto/http_engine.h"
#include "dis/proto/markup_parser.h"
#include "dis_lab_util.h"

namespace {

std::string FetchBody(const std::string& url) {
  TDisHttp* engine = DisHttp_New();
  THttpRequest* request = TDisHttp_MakeHttpRequest(engine);
  int32_t failure = -1;
  TDisHttp_SendRequest(
      engine, request, url.c_str(),
      [](THttpRequest*, ListNode*, int32_t f, void* data) { *static_cast<int32_t*>(data) = f; }, &failure);
  dislab::DriveUntilIdle([&] { return TDisHttp_Progress(engine); }, 30000);
  EXPECT_EQ(failure, 0) << url;
  std::string body(reinterpret_cast<char*>(request->body.data), request->body.size);
  TDisHttp_TidyHttpRequest(engine, request);
  TDisHttp_Delete(engine);
  return body;
}

struct TextOf {
  std::string wanted;
  bool inside = false;
  std::string text;
};

// The text of the first element named `element` in the document.
std::string ReadText(const std::string& body, const std::string& element, bool html) {
  TextOf t;
  t.wanted = element;
  TMarkupLangHandlers h{};
  h.startElement = [](void* d, const char* name, const char**, int32_t) {
    auto* t = static_cast<TextOf*>(d);
    if (t->text.empty() && t->wanted == name) t->inside = true;
  };
  h.endElement = [](void* d, const char*) { static_cast<TextOf*>(d)->inside = false; };
  h.characters = [](void* d, const char* text, int32_t length) {
    auto* t = static_cast<TextOf*>(d);
    if (t->inside) t->text.append(text, static_cast<size_t>(length));
  };
  TMarkupLangReader* reader = html ? HtmlReader_New(body.data(), static_cast<int32_t>(body.size()), &h, &t)
                                   : XmlReader_New(body.data(), static_cast<int32_t>(body.size()), &h, &t);
  EXPECT_NE(reader, nullptr);
  if (reader == nullptr) return "";
  TDisMarkupLangParser* engine = DisMarkupLangParser_New();
  int32_t failure = -1;
  TDisMarkupLangParser_StartParse(
      engine, reader, [](int32_t f, ListNode*, TMarkupLangReader*, void* data) { *static_cast<int32_t*>(data) = f; },
      &failure);
  dislab::DriveUntilIdle([&] { return TDisMarkupLangParser_Progress(engine); }, 5000);
  EXPECT_EQ(failure, 0);
  TMarkupLangReader_Delete(reader);
  TDisMarkupLangParser_Delete(engine);
  return t.text;
}

}  // namespace

TEST(MarkupLab, TvFriendlyNameAndPrinterTitle) {
  REQUIRE_LAB();
  std::string description = FetchBody(dislab::Fact("tv", "upnp_location"));
  EXPECT_EQ(ReadText(description, "friendlyName", false), dislab::Fact("tv", "upnp_friendlyName"));
  std::string page = FetchBody("http://" + dislab::Fact("printer", "ip") + "/");
  EXPECT_EQ(ReadText(page, "title", true), dislab::Fact("printer", "http_title"));
}
