// The command line of vela-device-server: values, "off" ports, and refusals.
#include "devserver/server_options.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

vela::OptionsResult Parse(std::vector<std::string> args, vela::ServerOptions* o, std::string* error) {
  args.insert(args.begin(), "vela-device-server");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return vela::ParseServerOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(ServerOptionsTest, ValuesInBothForms) {
  vela::ServerOptions o;
  std::string error;
  ASSERT_EQ(Parse({"--listen=10.77.1.10", "--http-port", "off", "--https-port=8543", "--cert", "c.pem", "--key=k.pem",
                   "--prefix", "/okapi/", "--server-type=7", "--rules", "r", "--oui", "o", "--max-body=2048",
                   "--max-devices", "10", "--max-connections=3", "--timeout", "5",
                   "--max-per-address=2", "--header-timeout", "4", "--request-timeout=9", "--threads=3"},
                  &o, &error),
            vela::OptionsResult::kRun)
      << error;
  EXPECT_EQ(o.server.listen, "10.77.1.10");
  EXPECT_EQ(o.server.httpPort, -1);
  EXPECT_EQ(o.server.httpsPort, 8543);
  EXPECT_EQ(o.certFile, "c.pem");
  EXPECT_EQ(o.keyFile, "k.pem");
  EXPECT_EQ(o.server.service.prefix, "/okapi/");
  EXPECT_EQ(o.serverType, 7);
  EXPECT_EQ(o.rulesFile, "r");
  EXPECT_EQ(o.ouiFile, "o");
  EXPECT_EQ(o.server.service.maxBodyBytes, 2048u);
  EXPECT_EQ(o.server.service.maxDevices, 10u);
  EXPECT_EQ(o.server.limits.maxConnections, 3u);
  EXPECT_EQ(o.server.timeoutSeconds, 5u);
  EXPECT_EQ(o.server.limits.maxPerAddress, 2u);
  EXPECT_EQ(o.server.limits.headerSeconds, 4u);
  EXPECT_EQ(o.server.limits.requestSeconds, 9u);
  EXPECT_EQ(o.server.threads, 3u);
}

// HTTPS alone turns plain HTTP off; an explicit --http-port keeps it.
TEST(ServerOptionsTest, PlainHttpOffWithHttpsUnlessAskedFor) {
  const struct {
    std::vector<std::string> args;
    int http, https;
  } cases[] = {
      {{}, 8180, -1},
      {{"--https-port=8543", "--cert=c", "--key=k"}, -1, 8543},
      {{"--http-port=8180", "--https-port=8543", "--cert=c", "--key=k"}, 8180, 8543},
      {{"--https-port=8543", "--cert=c", "--key=k", "--http-port", "0"}, 0, 8543},
  };
  for (const auto& c : cases) {
    vela::ServerOptions o;
    std::string error;
    ASSERT_EQ(Parse(c.args, &o, &error), vela::OptionsResult::kRun) << error;
    EXPECT_EQ(o.server.httpPort, c.http) << c.args.size();
    EXPECT_EQ(o.server.httpsPort, c.https) << c.args.size();
  }
}

// The built-in key serves this host only.
TEST(ServerOptionsTest, BuiltInKeyOnlyOnLoopback) {
  const vela::CbcKeyPair builtIn = vela::CbcKeysForServerType(vela::BuiltInDeploymentSettings(), 1);
  const vela::CbcKeyPair own{"0123456789abcdef", builtIn.iv};
  const struct {
    const char* listen;
    const vela::CbcKeyPair* keys;
    bool refused;
  } cases[] = {
      {"127.0.0.1", &builtIn, false}, {"127.3.4.5", &builtIn, false}, {"::1", &builtIn, false},
      {"::ffff:127.0.0.1", &builtIn, false}, {"0.0.0.0", &builtIn, true}, {"::", &builtIn, true},
      {"192.168.77.10", &builtIn, true},  {"::ffff:10.0.0.1", &builtIn, true}, {"0.0.0.0", &own, false},
  };
  for (const auto& c : cases) {
    const std::string error = vela::CheckKeysForListen(c.listen, *c.keys, 1);
    EXPECT_EQ(!error.empty(), c.refused) << c.listen << ": " << error;
    if (c.refused) {
      EXPECT_NE(error.find("built-in key of server type 1"), std::string::npos) << error;
    }
  }
}

TEST(ServerOptionsTest, Refusals) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--http-port", "65536"}, "--http-port takes a number from 0 to 65535"},
      {{"--http-port=80x"}, "--http-port takes a number"},
      {{"--max-body=100"}, "--max-body takes a number from 1024"},
      {{"--timeout=0"}, "--timeout takes a number from 1"},
      {{"--https-port=8543"}, "--https-port needs --cert and --key"},
      {{"--listen"}, "--listen needs a value"},
      {{"--colour=red"}, "unknown option '--colour'"},
      {{"serve"}, "unexpected argument 'serve'"},
  };
  for (const auto& c : cases) {
    vela::ServerOptions o;
    std::string error;
    EXPECT_EQ(Parse(c.args, &o, &error), vela::OptionsResult::kError) << c.args[0];
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  vela::ServerOptions o;
  std::string error;
  EXPECT_EQ(Parse({"--max-body=2048", "--help"}, &o, &error), vela::OptionsResult::kHelp);
}

// A build tree has the rules beside the program; an installed copy has them
// in share/vela/ beside bin/.
TEST(ServerOptionsTest, DefaultRulesFileBesideTheProgramElseInShare) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("vela-rules-" + std::to_string(::getpid()));
  fs::create_directories(root / "bin");
  const std::string bin = (root / "bin").string() + "/";
  EXPECT_EQ(vela::DefaultRulesFile(bin), bin + "../share/vela/classify.rules");
  std::ofstream(root / "bin" / "classify.rules") << "\n";
  EXPECT_EQ(vela::DefaultRulesFile(bin), bin + "classify.rules");
  fs::remove_all(root);
}

}  // namespace
