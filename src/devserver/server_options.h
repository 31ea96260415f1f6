// The command line of vela-device-server.
#pragma once

#include <string>

#include "devserver/device_server.h"

namespace vela {

struct ServerOptions {
  DeviceServerConfig server;
  std::string certFile;
  std::string keyFile;
  int serverType = 0;
  std::string rulesFile;  // empty: DefaultRulesFile(kexProgramFolderPeer())
  std::string ouiFile;    // empty: kDefaultOuiFile
  bool checkRules = false;
};

enum class OptionsResult { kRun, kHelp, kVersion, kError };

// Parses ARGV; kError with *error naming the bad option.
OptionsResult ParseServerOptions(int argc, char** argv, ServerOptions* options, std::string* error);

const char* ServerUsage();

// The rules file used without --rules: classify.rules next to the program (a
// build tree) when it exists there, else PROGRAM_DIR/../share/vela/classify.rules
// (an installed copy: bin/ beside share/vela/).
std::string DefaultRulesFile(const std::string& programDir);

}  // namespace vela
