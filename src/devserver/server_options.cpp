// ParseServerOptions: "--name VALUE" and "--name=VALUE" options with checked
// numbers; the usage text.
#include "devserver/server_options.h"

#include <sys/stat.h>
#include <unistd.h>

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
         "  --https-port=N|off     HTTPS port (default off); needs --cert and --key\n"
         "  --cert=FILE            PEM certificate (chain) for HTTPS\n"
         "  --key=FILE             PEM private key for HTTPS\n"
         "  --prefix=PATH          path before device-data-list/guess (default /)\n"
         "  --server-type=N        which deployment CBC key and IV to use (default 0)\n"
         "  --rules=FILE           classification rules (default: classify.rules\n"
         "                         next to the program, else ../share/vela/ from it)\n"
         "  --oui=FILE             IEEE OUI registry (default /usr/share/ieee-data/oui.txt)\n"
         "  --max-body=BYTES       largest request body (default 4194304)\n"
         "  --max-devices=N        most devices in one document (default 4096)\n"
         "  --max-connections=N    most connections at once per listener (default 64)\n"
         "  --timeout=SECONDS      idle time before a connection is closed (default 20)\n"
         "  --check-rules          read the rules, report bad lines, and exit\n"
         "  -h, --help             show this help and exit\n"
         "      --version          show the version and exit\n"
         "\n"
         "The keys come from the deployment settings (VELA_DEPLOY_CONF, the file\n"
         "vela-deploy.conf next to the program, VELA_CBC_KEY_0 and the others).\n"
         "One line per request goes to standard error. SIGINT or SIGTERM stop it.\n"
         "Exit status: 0 stopped by a signal (or rules fine), 1 cannot start\n"
         "(bad rules, OUI file, certificate, port), 2 bad command line.\n";
}

std::string DefaultRulesFile(const std::string& programDir) {
  const std::string beside = programDir + "classify.rules";
  struct stat st {};
  if (stat(beside.c_str(), &st) == 0) return beside;
  return programDir + "../share/vela/classify.rules";
}

OptionsResult ParseServerOptions(int argc, char** argv, ServerOptions* o, std::string* error) {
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
    else if (name == "--http-port") ok = port(&o->server.httpPort);
    else if (name == "--https-port") ok = port(&o->server.httpsPort);
    else if (name == "--cert") o->certFile = value;
    else if (name == "--key") o->keyFile = value;
    else if (name == "--prefix") o->server.service.prefix = value;
    else if (name == "--server-type") ok = number(INT_MIN, INT_MAX) && ((o->serverType = static_cast<int>(n)), true);
    else if (name == "--rules") o->rulesFile = value;
    else if (name == "--oui") o->ouiFile = value;
    else if (name == "--max-body") ok = number(1024, 1ll << 30) && ((o->server.service.maxBodyBytes = n), true);
    else if (name == "--max-devices") ok = number(1, 1000000) && ((o->server.service.maxDevices = n), true);
    else if (name == "--max-connections") ok = number(1, 10000) && ((o->server.maxConnections = n), true);
    else if (name == "--timeout") ok = number(1, 3600) && ((o->server.timeoutSeconds = n), true);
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
  return OptionsResult::kRun;
}

}  // namespace vela
