// Page order, quit questions, customer validation and start-up checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_messages.h"
#include "app/customer_rules.h"
#include "app/instance_lock.h"
#include "app/system_check.h"
#include "app/wizard_flow.h"

using namespace vela;

namespace {

std::vector<WizardPage> Walk(int mode) {
  std::vector<WizardPage> pages;
  for (WizardPage p = WizardPage::Eula; p != WizardPage::Closed; p = NextPage(p, mode)) pages.push_back(p);
  return pages;
}

TEST(WizardFlow, EachModeVisitsItsPages) {
  using P = WizardPage;
  EXPECT_EQ(Walk(kModeCheckAndDetect),
            (std::vector<P>{P::Eula, P::Optional, P::Prepare, P::Check, P::DeviceSearch, P::Result}));
  EXPECT_EQ(Walk(kModeCheckOnly), (std::vector<P>{P::Eula, P::Optional, P::Prepare, P::Check, P::Result}));
  EXPECT_EQ(Walk(kModeDetectOnly),
            (std::vector<P>{P::Eula, P::Optional, P::Prepare, P::DeviceSearch, P::Result}));
}

TEST(WizardFlow, QuitQuestionByQuitMode) {
  EXPECT_STREQ(AppMessageText(QuitQuestion(kQuitAsk)), "終了しますか？");
  EXPECT_STREQ(AppMessageText(QuitQuestion(kQuitAskUnsaved)), "保存されていませんがよろしいですか？");
  EXPECT_EQ(QuitQuestion(kQuitNow), 0);
}

TEST(CustomerRules, Table) {
  const std::string kanji30 = [] {
    std::string s;
    for (int i = 0; i < 30; ++i) s += "山";
    return s;
  }();
  struct Case {
    std::string name, licence;
    int expected;
  } cases[] = {
      {"", "", kMsgNoCustomer},
      {"山田", "", 0},
      {"", "AB12cd34EF", 0},
      {kanji30, "", 0},
      {kanji30 + "a", "", kMsgBadCustomerName},
      {std::string(30, 'x'), "", 0},
      {std::string(31, 'x'), "", kMsgBadCustomerName},
      {"", "123456789", kMsgBadLicence},
      {"", "12345678901", kMsgBadLicence},
      {"", "12345-7890", kMsgBadLicence},
      {"", "１２３４５６７８９０", kMsgBadLicence},  // full-width digits are not ASCII
      {"山田", "bad", kMsgBadLicence},
      {kanji30 + "a", "bad", kMsgBadCustomerName},  // the name is checked first
      // Control characters would end a line of the report or a header of the mail.
      {"山田\r\nBcc: x", "", kMsgBadCustomerName},
      {"山田\x1b$B", "", kMsgBadCustomerName},
      {std::string("山田\0x", 8), "", kMsgBadCustomerName},
      {"tab\there", "", kMsgBadCustomerName},
      {"del\x7f", "", kMsgBadCustomerName},
      {"", "AB12\ncd34E", kMsgBadLicence},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValidateCustomer(c.name, c.licence), c.expected) << c.name << " / " << c.licence;
  }
}

TEST(CustomerRules, DurationFromChoice) {
  EXPECT_EQ(DetectionDurationMs(0), 300000);
  EXPECT_EQ(DetectionDurationMs(1), 600000);
  EXPECT_EQ(DetectionDurationMs(2), 900000);
  EXPECT_EQ(DetectionDurationMs(7), 900000);
}

TEST(SystemCheck, KernelVersions) {
  EXPECT_TRUE(IsSupportedSystem("Linux", "6.1.0-27-amd64"));
  EXPECT_TRUE(IsSupportedSystem("Linux", "4.0"));
  EXPECT_FALSE(IsSupportedSystem("Linux", "3.19.8"));
  EXPECT_FALSE(IsSupportedSystem("Linux", "garbage"));
  EXPECT_FALSE(IsSupportedSystem("FreeBSD", "14.0"));
  EXPECT_TRUE(IsSupportedSystem());
}

TEST(InstanceLock, SecondHolderIsRefusedUntilReleased) {
  InstanceLock first, second;
  ASSERT_TRUE(first.Acquire("."));
  EXPECT_FALSE(second.Acquire("."));
  EXPECT_TRUE(second.already_running());
  first.Release();
  EXPECT_TRUE(second.Acquire("."));
  InstanceLock missing;
  EXPECT_FALSE(missing.Acquire("./no/such/dir"));
  EXPECT_FALSE(missing.already_running());
}

}  // namespace
