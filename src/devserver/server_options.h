// The command line of vela-device-server.
#pragma once

#include <string>

#include "devserver/device_server.h"
#include "server/deployment_settings.h"

namespace vela {

struct ServerOptions {
  DeviceServerConfig server;
  std::string certFile;
  std::string keyFile;
  int serverType = 0;
  std::string rulesFile;  // empty: DefaultRulesFile(kexProgramFolderPeer())
  std::string ouiFile;    // empty: kDefaultOuiFile
  bool checkRules = false;
  std::string explainFile;  // --explain: classify this document, say why, and exit
};

enum class OptionsResult { kRun, kHelp, kVersion, kError };

// Parses ARGV; kError with *error naming the bad option. With an HTTPS port
// and no --http-port, plain HTTP is off.
OptionsResult ParseServerOptions(int argc, char** argv, ServerOptions* options, std::string* error);

// True for an address of this host only (127.0.0.0/8, ::1, ::ffff:127.x.y.z).
bool IsLoopbackAddress(const std::string& address);

// Empty when the server may listen on LISTEN with KEYS; else why not: the
// built-in keys are known to anyone who has the program, so they protect
// nothing beyond this host.
std::string CheckKeysForListen(const std::string& listen, const CbcKeyPair& keys, int serverType);

const char* ServerUsage();

// The rules file used without --rules: classify.rules next to the program (a
// build tree) when it exists there, else PROGRAM_DIR/../share/vela/classify.rules
// (an installed copy: bin/ beside share/vela/).
std::string DefaultRulesFile(const std::string& programDir);

}  // namespace vela
