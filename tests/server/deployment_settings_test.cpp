// Deployment settings: built-in defaults, replaced by the configuration file and
// then by the environment; values of the wrong form are ignored.
#include <gtest/gtest.h>

#include <fstream>

#include "loopback_servers.h"
#include "server/deployment_settings.h"

using namespace vela;
using vela_test::ScopedEnv;

namespace {

TEST(DeploymentSettings, FileThenEnvironment) {
  DeploymentSettings builtIn = BuiltInDeploymentSettings();
  EXPECT_EQ(builtIn.defaultArchivePassword.size(), 4u);
  for (const CbcKeyPair& p : builtIn.cbc) {
    EXPECT_EQ(p.key.size(), 16u);
    EXPECT_EQ(p.iv.size(), 16u);
  }
  {
    std::ofstream conf("deploy.conf");
    conf << "# lab deployment\n"
         << "zip_password = 2468\n"
         << "cbc_key_1 = ABCDEFGHIJKLMNOP\n"
         << "cbc_iv_other=abcdefghijklmnop\n"
         << "ctr_counter = 000102030405060708090a0b0c0d0e0f\n"
         << "device_server_url = http://okapi.lab/\n"
         << "ca_file = /etc/vela/lab-ca.pem\n"
         << "cbc_key_0 = too-short\n"
         << "zip_password = 12345\n"
         << "unknown_key = 1\n";
  }
  ScopedEnv conf(kDeployConfEnv, "deploy.conf");
  ScopedEnv zip("VELA_ZIP_PASSWORD", "1111");
  ScopedEnv badIv("VELA_CBC_IV_0", "not sixteen");
  DeploymentSettings s = LoadDeploymentSettings();
  EXPECT_EQ(s.defaultArchivePassword, "1111");  // environment wins over the file
  EXPECT_EQ(s.cbc[1].key, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(s.cbc[2].iv, "abcdefghijklmnop");
  EXPECT_EQ(s.cbc[0].key, builtIn.cbc[0].key);  // wrong forms leave the default
  EXPECT_EQ(s.cbc[0].iv, builtIn.cbc[0].iv);
  EXPECT_EQ(s.ctrCounter[15], 0x0f);
  EXPECT_EQ(s.ctrKey, builtIn.ctrKey);
  EXPECT_EQ(s.defaultDeviceServerUrl, "http://okapi.lab/");
  EXPECT_EQ(s.caFile, "/etc/vela/lab-ca.pem");
  EXPECT_EQ(&CbcKeysForServerType(s, 1), &s.cbc[1]);
  EXPECT_EQ(&CbcKeysForServerType(s, 7), &s.cbc[2]);
  EXPECT_EQ(&CbcKeysForServerType(s, -1), &s.cbc[2]);
}

TEST(DeploymentSettings, SecretsNeverReachTheDiagnostics) {
  ScopedEnv conf(kDeployConfEnv, "deploy2.conf");
  std::ofstream("deploy2.conf") << "zip_password = 98x7\nctr_key = zz-secret-zz\n";
  testing::internal::CaptureStderr();
  DeploymentSettings s = LoadDeploymentSettings();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("zip_password"), std::string::npos);
  EXPECT_EQ(err.find("98x7"), std::string::npos);
  EXPECT_EQ(err.find("zz-secret-zz"), std::string::npos);
  EXPECT_EQ(s.defaultArchivePassword, BuiltInDeploymentSettings().defaultArchivePassword);
}

TEST(DeploymentSettings, LineWithoutEqualsIsReportedByNumberOnly) {
  ScopedEnv conf(kDeployConfEnv, "deploy3.conf");
  std::ofstream("deploy3.conf") << "# comment\n\nzz-pasted-key-zz\n";
  testing::internal::CaptureStderr();
  LoadDeploymentSettings();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("deploy3.conf:3: ignored line without \"=\""), std::string::npos) << err;
  EXPECT_EQ(err.find("zz-pasted-key-zz"), std::string::npos) << err;
}

}  // namespace
