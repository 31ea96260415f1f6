// The WS-Discovery manager: Hellos heard on the segment become the device's
// facts, metadata merged into them, only growth told; metadata is fetched only
// from an address of the device itself.
#include "dis/mgr/wsd_mgr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dis/mgr/mgr_test_util.h"

namespace {

using packet_frames::Datagram;

const uint8_t kGroup[4] = {239, 255, 255, 250};
const uint8_t kPcIp[4] = {192, 168, 77, 34};
const uint8_t kPcMac[6] = {0xd8, 0xcb, 0x8a, 0x77, 0x00, 0x22};

std::vector<uint8_t> Fixture(const char* name) {
  std::ifstream in(std::string(VELA_TEST_DATA_DIR) + "/dis/proto/fixtures/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Event {
  int32_t event;
  std::string ip, mac, endpoint;
  int32_t fields;
};

void OnEvent(int32_t event, const TNetAddr* ip, const TDisWsdData* data, void* context) {
  static_cast<std::vector<Event>*>(context)->push_back({event, mgrtest::IpText(ip), mgrtest::MacText(data->mac),
                                                        data->endpoint->data, data->fields.count});
}

class WsdMgrTest : public mgrtest::MgrFixture {
 protected:
  void SetUp() override {
    MgrFixture::SetUp();
    mgr = DisWsdMgr_New(base, listener);
    ASSERT_NE(mgr, nullptr);
    TDisWsdMgr_SetEventCallback(mgr, OnEvent, &events);
    TNetAddr l = mgrtest::Ip("192.168.77.10"), m = mgrtest::Ip("255.255.255.0");
    ASSERT_EQ(KEX_E_OK, TDisWsdMgr_SetNetAddrInfo(mgr, &l, &m));
    ASSERT_EQ(KEX_E_OK, TDisWsdMgr_StartListenPacket(mgr));
  }
  void TearDown() override {
    TDisWsdMgr_Delete(mgr);
    MgrFixture::TearDown();
  }
  TDisWsdMgr* mgr = nullptr;
  std::vector<Event> events;
};

TEST_F(WsdMgrTest, HelloHeardThenMetadataMerged) {
  Feed(Datagram(kPcMac, kPcIp, kGroup, 3702, 3702, Fixture("wsd_hello.xml")));
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(DIS_WSD_MGR_EVENT_CREATED, events[0].event);
  EXPECT_EQ("192.168.77.34", events[0].ip);
  EXPECT_EQ("d8:cb:8a:77:00:22", events[0].mac);
  EXPECT_EQ("urn:uuid:8f3c1e52-77a0-4d2b-9c11-d8cb8a770022", events[0].endpoint);
  Feed(Datagram(kPcMac, kPcIp, kGroup, 3702, 3702, Fixture("wsd_hello.xml")));  // the same again
  Feed(Datagram(kPcMac, kPcIp, kGroup, 3702, 3702, Fixture("wsd_bye.xml")));
  const uint8_t outside[4] = {10, 1, 1, 34};
  Feed(Datagram(kPcMac, outside, kGroup, 3702, 3702, Fixture("wsd_hello.xml")));
  EXPECT_EQ(1u, events.size());
  // Not searching: nothing was asked of the device.
  EXPECT_EQ(0, mgr->endpoints.count);
  TNetAddr ip = mgrtest::Ip("192.168.77.34");
  TDisWsdData* metadata = DisWsdData_New(&ip);
  TDisWsdData_AddField(metadata, "FriendlyName", "WSD Device FAMILY-PC");
  TDisWsdData_AddField(metadata, "Computer", "FAMILY-PC/Workgroup:WORKGROUP");
  EXPECT_EQ(KEX_E_OK, TDisWsdMgr_StoreData(mgr, metadata));
  EXPECT_EQ(KEX_E_OK, TDisWsdMgr_StoreData(mgr, metadata));  // nothing new the second time
  TDisWsdData_Delete(metadata);
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(DIS_WSD_MGR_EVENT_UPDATED, events[1].event);
  EXPECT_EQ(2, events[1].fields);
  EXPECT_EQ("urn:uuid:8f3c1e52-77a0-4d2b-9c11-d8cb8a770022", events[1].endpoint);  // kept from the Hello
}

TEST(WsdMgr, MetadataComesOnlyFromTheDeviceItself) {
  const TNetAddr device = mgrtest::Ip("192.168.77.34");
  const struct {
    const char* url;
    bool same;
  } cases[] = {
      {"http://192.168.77.34:5357/8f3c1e52", true},
      {"https://192.168.77.34/wsd", true},
      {"http://192.168.77.34", true},
      {"http://192.168.77.35:5357/", false},          // another device
      {"http://10.0.0.1:80/", false},                 // beyond the household
      {"http://192.168.77.34@10.0.0.1/", false},      // a user part that hides the host
      {"http://192.168.77.34:80@10.0.0.1/", false},
      {"http://192.168.77.34:99999/", false},
      {"http://192.168.77.34:/", false},
      {"http://family-pc:5357/", false},              // a name would be resolved elsewhere
      {"ftp://192.168.77.34/", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.same, DisWsdMgr_IsSameHostUrl(c.url, &device)) << c.url;
  EXPECT_FALSE(DisWsdMgr_IsSameHostUrl(nullptr, &device));
}

}  // namespace
