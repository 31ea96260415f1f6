// ParseServerOptions: "--name VALUE" and "--name=VALUE" options with checked
// numbers; the usage text.
#include "devserver/server_options.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vela {

namespace {

bool ParseNumber(const std::string& text, long long lo, long long hi, long long* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

const char* ServerUsage() {
  return "Usage: vela-device-server [OPTION]...\n"
         "Serves POST <prefix>device-data-list/guess: deciphers the survey's\n"
         "device-data-list document, classifies every device and answers XML.\n"
         "\n"
         "  --listen=ADDR          IPv4 or IPv6 address to listen on (default 127.0.0.1)\n"
         "  --http-port=N|off      HTTP port (default 8180; 0: any free port)\n"
         "  --https-port=N|off     HTTPS port (default off); needs --cert and --key;\n"
         "                         with it, plain HTTP is off unless --http-port is given\n"
         "  --cert=FILE            PEM certificate (chain) for HTTPS\n"
         "  --key=FILE             PEM private key for HTTPS\n"
         "  --prefix=PATH          path before device-data-list/guess (default /)\n"
         "  --server-type=N        which deployment CBC key and IV to use (default 0)\n"
         "  --rules=FILE           classification rules (default: classify.rules\n"
         "                         next to the program, else ../share/vela/ from it)\n"
         "  --oui=FILE             IEEE OUI registry (default /usr/share/ieee-data/oui.txt)\n"
         "  --max-body=BYTES       largest request body (default 4194304)\n"
         "  --max-devices=N        most devices in one document (default 4096)\n"
         "  --max-connections=N    most connections at once, all listeners (default 512)\n"
         "  --max-per-address=N    most connections at once from one address (default 16)\n"
         "  --header-timeout=SECONDS\n"
         "                         time from a request's start to its last header (default 10)\n"
         "  --request-timeout=SECONDS\n"
         "                         time from a request's start to its answer sent (default 60)\n"
         "  --timeout=SECONDS      idle time before a connection is closed (default 20)\n"
         "  --threads=N            worker threads per listener (default 4)\n"
         "  --check-rules          read the rules, report bad lines, and exit\n"
         "  --explain=FILE         classify the devices of the device-data-list document\n"
         "                         FILE (plain XML; - for standard input), print each\n"
         "                         guess with the rules that fired and the votes, and exit\n"
         "  -h, --help             show this help and exit\n"
         "      --version          show the version and exit\n"
         "\n"
         "The keys come from the deployment settings (VELA_DEPLOY_CONF, the file\n"
         "vela-deploy.conf next to the program, VELA_CBC_KEY_0 and the others).\n"
         "With the built-in keys it listens on a loopback address only. HTTPS takes\n"
         "TLS 1.2 or later.\n"
         "One line per request goes to standard error. SIGINT or SIGTERM stop it.\n"
         "Exit status: 0 stopped by a signal (or rules fine, or explained), 1 cannot\n"
         "start (bad rules, OUI file, certificate, port, built-in key beyond loopback,\n"
         "a document --explain cannot read),\n"
         "2 bad command line.\n";
}

std::string DefaultRulesFile(const std::string& programDir) {
  const std::string beside = programDir + "classify.rules";
  struct stat st {};
  if (stat(beside.c_str(), &st) == 0) return beside;
  return programDir + "../share/vela/classify.rules";
}

bool IsLoopbackAddress(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::string CheckKeysForListen(const std::string& listen, const CbcKeyPair& keys, int serverType) {
  if (IsLoopbackAddress(listen)) return {};
  const DeploymentSettings builtIn = BuiltInDeploymentSettings();
  if (keys.key != CbcKeysForServerType(builtIn, serverType).key) return {};
  const std::string n = serverType == 0 ? "0" : serverType == 1 ? "1" : "other";
  std::string upper = n;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "will not listen on " + listen + " with the built-in key of server type " + std::to_string(serverType) +
         ": anyone who has the program knows it. Set the deployment's own (cbc_key_" + n + " and cbc_iv_" + n +
         " in VELA_DEPLOY_CONF, or VELA_CBC_KEY_" + upper + " and VELA_CBC_IV_" + upper + ") or listen on 127.0.0.1";
}

OptionsResult ParseServerOptions(int argc, char** argv, ServerOptions* o, std::string* error) {
  bool httpPortGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") return OptionsResult::kHelp;
    if (arg == "--version") return OptionsResult::kVersion;
    if (arg == "--check-rules") {
      o->checkRules = true;
      continue;
    }
    std::string name = arg, value;
    const size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (arg.rfind("--", 0) == 0) {
      if (i + 1 >= argc) {
        *error = name + " needs a value";
        return OptionsResult::kError;
      }
      value = argv[++i];
    } else {
      *error = "unexpected argument '" + arg + "'";
      return OptionsResult::kError;
    }
    long long n = 0;
    auto number = [&](long long lo, long long hi) {
      if (ParseNumber(value, lo, hi, &n)) return true;
      *error = name + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi);
      return false;
    };
    auto port = [&](int* out) {
      if (value == "off") {
        *out = -1;
        return true;
      }
      if (!number(0, 65535)) return false;
      *out = static_cast<int>(n);
      return true;
    };
    bool ok = true;
    if (name == "--listen") o->server.listen = value;
    else if (name == "--http-port") {
      ok = port(&o->server.httpPort);
      httpPortGiven = true;
    }
    else if (name == "--https-port") ok = port(&o->server.httpsPort);
    else if (name == "--cert") o->certFile = value;
    else if (name == "--key") o->keyFile = value;
    else if (name == "--prefix") o->server.service.prefix = value;
    else if (name == "--server-type") ok = number(INT_MIN, INT_MAX) && ((o->serverType = static_cast<int>(n)), true);
    else if (name == "--rules") o->rulesFile = value;
    else if (name == "--oui") o->ouiFile = value;
    else if (name == "--explain") o->explainFile = value;
    else if (name == "--max-body") ok = number(1024, 1ll << 30) && ((o->server.service.maxBodyBytes = n), true);
    else if (name == "--max-devices") ok = number(1, 1000000) && ((o->server.service.maxDevices = n), true);
    else if (name == "--max-connections") ok = number(1, 10000) && ((o->server.limits.maxConnections = n), true);
    else if (name == "--max-per-address") ok = number(1, 10000) && ((o->server.limits.maxPerAddress = n), true);
    else if (name == "--header-timeout") ok = number(1, 3600) && ((o->server.limits.headerSeconds = n), true);
    else if (name == "--request-timeout") ok = number(1, 3600) && ((o->server.limits.requestSeconds = n), true);
    else if (name == "--timeout") ok = number(1, 3600) && ((o->server.timeoutSeconds = n), true);
    else if (name == "--threads") ok = number(1, 64) && ((o->server.threads = n), true);
    else {
      *error = "unknown option '" + name + "'";
      return OptionsResult::kError;
    }
    if (!ok) return OptionsResult::kError;
  }
  if (o->server.httpsPort >= 0 && (o->certFile.empty() || o->keyFile.empty())) {
    *error = "--https-port needs --cert and --key";
    return OptionsResult::kError;
  }
  // Whoever configures HTTPS wants the documents enciphered on the way too.
  if (o->server.httpsPort >= 0 && !httpPortGiven) o->server.httpPort = -1;
  return OptionsResult::kRun;
}

}  // namespace vela
