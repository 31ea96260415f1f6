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
  std::string rulesFile;  // empty: classify.rules next to the program
  std::string ouiFile;    // empty: kDefaultOuiFile
  bool checkRules = false;
};

enum class OptionsResult { kRun, kHelp, kVersion, kError };

// Parses ARGV; kError with *error naming the bad option.
OptionsResult ParseServerOptions(int argc, char** argv, ServerOptions* options, std::string* error);

const char* ServerUsage();

// Directory of the running executable, ending in "/"; empty when unknown.
std::string ExecutableDirectory();

}  // namespace vela
