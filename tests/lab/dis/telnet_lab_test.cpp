// Banner reads: the camera's Telnet banner and login prompt, the nas's SSH
// version line, both as data events of the Telnet client.
#include <sys/socket.h>

#include "dis/proto/telnet_engine.h"
#include "dis_lab_util.h"

namespace {

// Caps what one peer may make us keep.
constexpr size_t kKeepAtMost = 16 * 1024;

struct Banner {
  std::string text;
  int32_t kind = -1;
  TDisTelnet* engine = nullptr;
};

std::string ReadBanner(const std::string& node, uint16_t port, int32_t* kind) {
  TNetAddr remote = dislab::Addr(node), pc = dislab::Addr("pc");
  Banner banner;
  banner.engine = DisTelnet_New();
  TTelnet* telnet = Telnet_New(
      &remote, port,
      [](int32_t event, TTelnet* t, const uint8_t* bytes, int32_t length, void* data) {
        auto* b = static_cast<Banner*>(data);
        if (event == TELNET_EVENT_RECV_DATA && b->text.size() < kKeepAtMost)
          b->text.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        if (event == TELNET_EVENT_NEED_SEND) send(t->sock, bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
      },
      &banner);
  TTelnet_SetLocalAddrPort(telnet, &pc);
  TDisTelnet_StartConnect(
      banner.engine, telnet,
      [](int32_t k, ListNode* task, TTelnet*, void* data) {
        auto* b = static_cast<Banner*>(data);
        b->kind = k;
        TDisTelnet_CancelConnect(b->engine, task);
      },
      &banner);
  dislab::DriveUntilIdle([&] { return TDisTelnet_Progress(banner.engine); }, 25000);
  *kind = banner.kind;
  TTelnet_Delete(telnet);
  TDisTelnet_Delete(banner.engine);
  return banner.text;
}

}  // namespace

TEST(TelnetLab, CamBannerAndNasSshVersion) {
  REQUIRE_LAB();
  int32_t kind = -1;
  std::string cam = ReadBanner("cam", 23, &kind);
  EXPECT_NE(cam.find(dislab::Fact("cam", "telnet_banner")), std::string::npos) << cam;
  EXPECT_NE(cam.find(dislab::Fact("cam", "telnet_banner_line2")), std::string::npos) << cam;
  EXPECT_TRUE(kind == TELNET_DONE_WINDOW_ENDED || kind == TELNET_DONE_FAILURE) << kind;

  std::string nas = ReadBanner("nas", 22, &kind);
  EXPECT_EQ(nas.rfind(dislab::Fact("nas", "ssh_banner_prefix"), 0), 0u) << nas;
}
