// HTTP fetches of the lab's devices: the printer's page, the router's 401 with
// its realm, the camera's redirect.
#include <map>

#include "dis/proto/http_engine.h"
#include "dis_lab_util.h"

namespace {

struct Fetched {
  int calls = 0;
  int32_t failure = -1;
  THttpRequest* request = nullptr;
};

}  // namespace

TEST(HttpLab, PrinterRouterAndCamAnswers) {
  REQUIRE_LAB();
  TDisHttp* engine = DisHttp_New();
  std::map<std::string, Fetched> fetched;
  for (const char* node : {"printer", "router", "cam"}) {
    THttpRequest* request = TDisHttp_MakeHttpRequest(engine);
    const std::string url = "http://" + dislab::Fact(node, "ip") + "/";
    ASSERT_NE(TDisHttp_SendRequest(
                  engine, request, url.c_str(),
                  [](THttpRequest* r, ListNode*, int32_t failure, void* data) {
                    auto* f = static_cast<Fetched*>(data);
                    f->calls++;
                    f->failure = failure;
                    f->request = r;
                  },
                  &fetched[node]),
              nullptr);
  }
  dislab::DriveUntilIdle([&] { return TDisHttp_Progress(engine); }, 30000);

  const Fetched& printer = fetched["printer"];
  ASSERT_EQ(printer.calls, 1);
  EXPECT_EQ(printer.failure, 0);
  EXPECT_EQ(printer.request->statusCode, 200);
  std::string page(reinterpret_cast<char*>(printer.request->body.data), printer.request->body.size);
  EXPECT_NE(page.find(dislab::Fact("printer", "http_title")), std::string::npos);

  const Fetched& router = fetched["router"];
  ASSERT_EQ(router.calls, 1);
  EXPECT_EQ(router.request->statusCode, 401);
  const std::string* auth = THttpHeaderList_FindNoCase(router.request->headers, "WWW-Authenticate");
  ASSERT_NE(auth, nullptr);
  EXPECT_NE(auth->find(dislab::Fact("router", "http_realm")), std::string::npos) << *auth;

  const Fetched& cam = fetched["cam"];
  ASSERT_EQ(cam.calls, 1);
  EXPECT_EQ(cam.request->statusCode, 302);
  const std::string* location = THttpHeaderList_FindNoCase(cam.request->headers, "Location");
  ASSERT_NE(location, nullptr);
  EXPECT_EQ(*location, dislab::Fact("cam", "http_location"));

  for (auto& [node, f] : fetched) TDisHttp_TidyHttpRequest(engine, f.request);
  TDisHttp_Delete(engine);
}
