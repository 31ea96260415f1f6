// The NBNS manager through the real NBNS engine against a loopback responder on
// UDP port 137 (which needs root; skipped otherwise): names, an answer without
// names, the same answer twice, and revoking.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dis/base/log_capture.h"
#include "dis/base/poll_host.h"
#include "dis/mgr/nbns_mgr.h"
#include "dis/proto/dis_base_drive.h"
#include "support/test_net.h"

namespace {

// One name-table entry: 15 name bytes padded with blanks, suffix, flags.
std::string NameEntry(const std::string& name, uint8_t suffix, uint8_t flags) {
  std::string e = name.substr(0, 15);
  e.resize(15, ' ');
  e += static_cast<char>(suffix);
  e += static_cast<char>(flags);
  e += '\0';
  return e;
}

// A node-status answer to the query `query` carrying `names`.
std::string Answer(const std::string& query, const std::vector<std::string>& names) {
  std::string a = query.substr(0, 2);                // transaction id
  a += std::string("\x84\x00\x00\x00\x00\x01\x00\x00\x00\x00", 10);
  a += query.substr(12, 34);                         // the encoded name
  a += std::string("\x00\x21\x00\x01\x00\x00\x00\x00", 8);
  const uint16_t rdlength = static_cast<uint16_t>(1 + names.size() * 18 + 46);
  a += static_cast<char>(rdlength >> 8);
  a += static_cast<char>(rdlength & 0xff);
  a += static_cast<char>(names.size());
  for (const auto& n : names) a += n;
  a += std::string(46, '\0');  // statistics
  return a;
}

// Answers every query on addr:137 with the given names.
class Responder {
 public:
  Responder(const TNetAddr& addr, std::vector<std::string> names) : names_(std::move(names)) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(137);
    memcpy(&sa.sin_addr, addr.address, 4);
    ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    if (!ok_) return;
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd pfd{fd_, POLLIN, 0};
        if (poll(&pfd, 1, 20) <= 0) continue;
        char buf[1024];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 50) continue;
        const std::string answer = Answer(std::string(buf, static_cast<size_t>(n)), names_);
        sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        ++queries_;
      }
    });
  }
  ~Responder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return ok_; }
  int Queries() const { return queries_; }

 private:
  std::vector<std::string> names_;
  int fd_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> queries_{0};
  std::thread thread_;
};

struct Event {
  int32_t event;
  std::string host;
  std::string group;
};

struct Fixture {
  TDisBase* base = DisBase_New();
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TDisNbnsMgr* mgr = DisNbnsMgr_New(base);
  std::vector<Event> events;
  Fixture() {
    TDisNbnsMgr_SetEventCallback(
        mgr,
        [](int32_t event, const TNetAddr*, const TDisNbnsData* data, void* context) {
          Event e{event, "", ""};
          if (data != nullptr) {
            e.host = TDisNbnsData_GetHostName(data)->data;
            e.group = TDisNbnsData_GetWorkGroupName(data)->data;
          }
          static_cast<std::vector<Event>*>(context)->push_back(e);
        },
        &events);
  }
  ~Fixture() {
    TDisNbnsMgr_Delete(mgr);
    TDisBaseDrive_Delete(drive);
    TDisBase_Delete(base);
  }
  bool Run(size_t count) {
    return host.RunUntil([&] { return events.size() >= count && mgr->tasks.count == 0; }, 8000);
  }
};

// An address of its own on loopback, so that nothing else on the machine answers.
const TNetAddr kDevice = TestIpv4(127, 77, 13, 7);

}  // namespace

TEST(NbnsMgr, NamesGiveOneCreatedAndTheSameAnswerNoMore) {
  Responder responder(kDevice, {NameEntry("OFFICENAS", 0x00, 0x04), NameEntry("HOMEGROUP", 0x1E, 0x84),
                                NameEntry("OFFICENAS", 0x20, 0x04)});
  if (!responder.Ok()) GTEST_SKIP() << "UDP port 137 needs root";
  Fixture f;
  const TNetAddr local = TestIpv4(127, 0, 0, 1);
  EXPECT_EQ(TDisNbnsMgr_SetLocalAddrInfo(f.mgr, &local), KEX_E_OK);
  ASSERT_EQ(TDisNbnsMgr_StartRequest(f.mgr, &kDevice), KEX_E_OK);
  ASSERT_TRUE(f.Run(1));
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(f.events[0].event, DIS_NBNS_MGR_EVENT_CREATED);
  EXPECT_EQ(f.events[0].host, "OFFICENAS");
  EXPECT_EQ(f.events[0].group, "HOMEGROUP");

  ASSERT_EQ(TDisNbnsMgr_StartRequest(f.mgr, &kDevice), KEX_E_OK);
  f.host.RunUntil([&] { return f.mgr->tasks.count == 0; }, 8000);
  EXPECT_EQ(responder.Queries(), 2);
  EXPECT_EQ(f.events.size(), 1u);  // equal record: no event

  // A cleared entry makes the next answer new again.
  EXPECT_EQ(TDisNbnsMgr_ClearAllCache(f.mgr), KEX_E_OK);
  ASSERT_EQ(TDisNbnsMgr_StartRequest(f.mgr, &kDevice), KEX_E_OK);
  ASSERT_TRUE(f.Run(2));
  EXPECT_EQ(f.events[1].event, DIS_NBNS_MGR_EVENT_CREATED);
}

TEST(NbnsMgr, AnswerWithoutNamesFails) {
  Responder responder(kDevice, {});
  if (!responder.Ok()) GTEST_SKIP() << "UDP port 137 needs root";
  LogCapture log;
  {
    Fixture f;
    ASSERT_EQ(TDisNbnsMgr_StartRequest(f.mgr, &kDevice), KEX_E_OK);
    ASSERT_TRUE(f.Run(1));
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].event, DIS_NBNS_MGR_EVENT_FAILED);
    EXPECT_EQ(TDisNetAddrMap_Count(&f.mgr->cache), 0);
  }
  EXPECT_TRUE(log.Has("INFO", "DisNbnsMgrTask_NbnsEventCallback", "NumberOfNames is zero."));
  EXPECT_TRUE(log.Has("INFO", "DisNbnsMgr_TaskEventCallback", "NbnsData is nil."));
  EXPECT_TRUE(log.Has("INFO", "TDisNbnsMgrTask_StartTask", "local address is not set."));
}

TEST(NbnsMgr, RevokeCancelAndArguments) {
  LogCapture log;
  {
    Fixture f;
    const TNetAddr silent = TestIpv4(127, 77, 13, 8), other = TestIpv4(127, 77, 13, 9);
    ASSERT_EQ(TDisNbnsMgr_StartRequest(f.mgr, &silent), KEX_E_OK);
    ASSERT_EQ(TDisNbnsMgr_StartRequest(f.mgr, &silent), KEX_E_OK);
    ASSERT_EQ(TDisNbnsMgr_StartRequest(f.mgr, &other), KEX_E_OK);
    f.host.RunUntil(nullptr, 50);
    EXPECT_EQ(TDisNbnsMgr_RevokeRequest(f.mgr, &silent), KEX_E_OK);
    EXPECT_EQ(f.mgr->tasks.count, 2);
    EXPECT_EQ(TDisNbnsMgr_CancelAllRequest(f.mgr), KEX_E_OK);
    EXPECT_EQ(f.mgr->tasks.count, 0);
    EXPECT_EQ(TDisNbnsMgr_RevokeRequest(f.mgr, &silent), KEX_E_NOTFOUND);
    EXPECT_EQ(TDisTaskQueue_Count(&f.base->nbns->queue), 0);
    f.host.RunUntil(nullptr, 50);
    EXPECT_TRUE(f.events.empty());

    TNetAddr bad{};
    EXPECT_EQ(TDisNbnsMgr_SetLocalAddrInfo(f.mgr, &bad), KEX_E_INVAL);
    EXPECT_EQ(TDisNbnsMgr_StartRequest(f.mgr, &bad), KEX_E_INVAL);
    EXPECT_EQ(TDisNbnsMgr_ClearCache(f.mgr, &silent), KEX_E_OK);
  }
  EXPECT_TRUE(log.Has("WARN", "TDisNbnsMgr_SetLocalAddrInfo", "invalid address."));
  EXPECT_TRUE(log.Has("INFO", "TDisNbnsMgr_RevokeRequest", "not found."));
  EXPECT_TRUE(log.Has("INFO", "TDisNbnsMgr_ClearCache", "entry not found. ignored."));
}
