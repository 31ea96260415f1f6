// Rows for devices the library finds before (or without) any data: listed at
// once with the vendor of their MAC and type "Unknown", the survey's own PC
// marked, a lost device kept and marked until it is found again.
#include <gtest/gtest.h>

#include "app/device_list.h"
#include "app/device_type_icons.h"
#include "dis/mgr/dis_data_all.h"
#include "server/oui_registry.h"
#include "support/test_net.h"

using namespace vela;

namespace {

const std::vector<CautionEntry> kTypes{{"ルーター", "ルーターの設定を確認"}};
const std::vector<CautionEntry> kNames;

const uint8_t kNas[6] = {0x00, 0x11, 0x32, 0x77, 0x00, 0x14};
const uint8_t kRouter[6] = {0x3c, 0xa6, 0x2f, 0x77, 0x00, 0x01};
const uint8_t kPhone[6] = {0x72, 0x71, 0x84, 0x0a, 0x2a, 0x3a};  // locally administered
const uint8_t kOther[6] = {0x00, 0x11, 0x32, 0x77, 0x00, 0x99};

class DeviceFoundTest : public ::testing::Test {
 protected:
  DeviceFoundTest() : list_("192.168.1.1") {
    vendors_.Add(0x001132, "Synology Incorporated");
    vendors_.Add(0x3CA62F, "AVM GmbH");
    list_.SetVendors(&vendors_);
    list_.onRowChanged = [this](size_t row, bool added) { changes_.emplace_back(row, added); };
  }
  void Found(const uint8_t* mac, const TNetAddr& ip) { list_.OnDeviceFound(mac, &ip, cautions_, records_); }
  void Lost(const uint8_t* mac, const TNetAddr& ip) { list_.OnDeviceLost(mac, &ip, records_); }
  const DeviceRow& Row(size_t i) { return list_.Rows().at(i); }

  OuiRegistry vendors_;
  DeviceList list_;
  CautionLists cautions_{&kTypes, &kNames};
  DeviceRecordList records_;
  std::vector<std::pair<size_t, bool>> changes_;
  TNetAddr ip20_ = TestIpv4(192, 168, 1, 20);
  TNetAddr ip21_ = TestIpv4(192, 168, 1, 21);
  TNetAddr gw_ = TestIpv4(192, 168, 1, 1);
};

TEST_F(DeviceFoundTest, AFoundDeviceWithoutDataIsListedWithItsVendorAndUnknownType) {
  Found(kNas, ip20_);
  ASSERT_EQ(list_.Rows().size(), 1u);
  EXPECT_EQ(Row(0).ip, "192.168.1.20");
  EXPECT_EQ(Row(0).mac, "00:11:32:77:00:14");
  EXPECT_EQ(Row(0).vendor, "Synology Incorporated");
  EXPECT_EQ(Row(0).name, "Unknown");
  EXPECT_EQ(Row(0).type, "Unknown");
  EXPECT_EQ(Row(0).icon, kIconOther);
  EXPECT_FALSE(Row(0).caution || Row(0).thisPc || Row(0).lost);
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].ip, "192.168.1.20");
  EXPECT_EQ(records_[0].vendor, "Synology Incorporated");
  EXPECT_EQ(records_[0].name, "Unknown");
  EXPECT_EQ(records_[0].type, "Unknown");
  EXPECT_EQ(records_[0].maker, "Unknown");  // the maker is what data or the server says

  // The gateway is a router with its caution from the start; a MAC without a
  // registered vendor (a phone's random one) has none.
  Found(kRouter, gw_);
  Found(kPhone, ip21_);
  ASSERT_EQ(list_.Rows().size(), 3u);
  EXPECT_EQ(Row(1).vendor, "AVM GmbH");
  EXPECT_EQ(Row(1).type, "ルーター");
  EXPECT_EQ(Row(1).icon, kIconGateway);
  EXPECT_TRUE(Row(1).caution);
  EXPECT_TRUE(records_[1].caution);
  EXPECT_EQ(Row(2).vendor, "");
  EXPECT_EQ(records_[2].vendor, "");

  // Data later fills the same row; finding it again adds nothing.
  TString* host = String_NewCS("DISKSTATION");
  TString* group = String_NewCS("WORKGROUP");
  TDisData* nbns = DisNbnsData_New(&ip20_, host, group);
  list_.OnDataNotified(nbns, kNas, &ip20_, cautions_, records_);
  TDisData_Delete(nbns);
  TString_Delete(host);
  TString_Delete(group);
  Found(kNas, ip20_);
  ASSERT_EQ(list_.Rows().size(), 3u);
  EXPECT_EQ(Row(0).name, "DISKSTATION");
  EXPECT_EQ(Row(0).vendor, "Synology Incorporated");
  ASSERT_EQ(records_.size(), 3u);
  EXPECT_EQ(records_[0].name, "DISKSTATION");
  EXPECT_EQ(changes_, (std::vector<std::pair<size_t, bool>>{{0, true}, {1, true}, {2, true}, {0, false}, {0, false}}));
}

TEST_F(DeviceFoundTest, TheSurveysOwnPcIsMarked) {
  list_.AddThisPc("00:11:32:77:00:0a", "192.168.1.10", cautions_, records_);
  ASSERT_EQ(list_.Rows().size(), 1u);
  EXPECT_TRUE(Row(0).thisPc);
  EXPECT_EQ(Row(0).mac, "00:11:32:77:00:0A");
  EXPECT_EQ(Row(0).vendor, "Synology Incorporated");
  EXPECT_EQ(DeviceRowMarks(Row(0)), "このPC");
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_TRUE(records_[0].thisPc);

  // The library reporting the PC too keeps one row, still marked; others are not.
  const uint8_t pc[6] = {0x00, 0x11, 0x32, 0x77, 0x00, 0x0a};
  const TNetAddr ip10 = TestIpv4(192, 168, 1, 10);
  Found(pc, ip10);
  Found(kNas, ip20_);
  ASSERT_EQ(list_.Rows().size(), 2u);
  EXPECT_TRUE(Row(0).thisPc);
  EXPECT_FALSE(Row(1).thisPc);
  EXPECT_FALSE(records_[1].thisPc);
}

TEST_F(DeviceFoundTest, ThisPcWithoutAKnownMacTakesItWhenTheLibraryReportsIt) {
  list_.AddThisPc("", "192.168.1.10", cautions_, records_);
  ASSERT_EQ(list_.Rows().size(), 1u);
  EXPECT_EQ(Row(0).mac, "");
  const uint8_t pc[6] = {0x00, 0x11, 0x32, 0x77, 0x00, 0x0a};
  const TNetAddr ip10 = TestIpv4(192, 168, 1, 10);
  Found(pc, ip10);
  ASSERT_EQ(list_.Rows().size(), 1u);
  EXPECT_EQ(Row(0).mac, "00:11:32:77:00:0A");
  EXPECT_EQ(Row(0).vendor, "Synology Incorporated");
  EXPECT_TRUE(Row(0).thisPc);
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].mac, "00:11:32:77:00:0A");
  EXPECT_EQ(records_[0].vendor, "Synology Incorporated");
  EXPECT_TRUE(records_[0].thisPc);
}

TEST_F(DeviceFoundTest, ALostDeviceStaysListedAsLostUntilFoundAgain) {
  Found(kNas, ip20_);
  Lost(kNas, ip20_);
  ASSERT_EQ(list_.Rows().size(), 1u);
  EXPECT_TRUE(Row(0).lost);
  EXPECT_EQ(DeviceRowMarks(Row(0)), "離脱");
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_TRUE(records_[0].lost);

  // Late data of a lost device does not bring it back; finding it does.
  TDisData* scan = DisPortScanData_New(&ip20_);
  list_.OnDataNotified(scan, kNas, &ip20_, cautions_, records_);
  TDisData_Delete(scan);
  EXPECT_TRUE(Row(0).lost);
  Found(kNas, ip20_);
  EXPECT_FALSE(Row(0).lost);
  EXPECT_FALSE(records_[0].lost);

  // A device that moved to another address is not lost with its old one.
  Found(kNas, ip21_);
  Lost(kNas, ip20_);
  EXPECT_FALSE(Row(0).lost);
  EXPECT_EQ(Row(0).ip, "192.168.1.21");

  // An address taken over by another MAC: the old owner is lost, the new one listed.
  Lost(kNas, ip21_);
  Found(kOther, ip21_);
  ASSERT_EQ(list_.Rows().size(), 2u);
  EXPECT_TRUE(Row(0).lost);
  EXPECT_FALSE(Row(1).lost);
  EXPECT_EQ(Row(1).ip, "192.168.1.21");
  ASSERT_EQ(records_.size(), 2u);
  EXPECT_TRUE(records_[0].lost);
  EXPECT_FALSE(records_[1].lost);
}

}  // namespace
