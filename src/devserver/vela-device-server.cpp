// vela-device-server: the service provider's device server. Loads the rules and
// the OUI registry, takes the CBC key of its server type from the deployment
// settings, serves until SIGINT or SIGTERM.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "devserver/classifier.h"
#include "devserver/device_data_list_reader.h"
#include "devserver/device_server.h"
#include "devserver/explain_report.h"
#include "devserver/server_options.h"
#include "server/deployment_settings.h"
#include "dis/base/peer_program_folder.h"

namespace {

// A PEM file's text (at most 1 MiB); false when it cannot be read.
bool ReadPem(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *text = out.str();
  return !text->empty() && text->size() <= (1u << 20);
}

// Every connection is a descriptor: take the hard limit, which the
// administrator set, rather than the small soft one.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// --explain: the document in PATH ("-": standard input, at most MAX bytes)
// classified device by device on standard output. 0, or 1 with the reason.
int Explain(const vela::Classifier& classifier, const std::string& path, const vela::ServerOptions& options) {
  std::ifstream file;
  if (path != "-") {
    file.open(path, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "vela-device-server: cannot read %s\n", path.c_str());
      return 1;
    }
  }
  std::istream& in = path == "-" ? std::cin : file;
  const size_t max = static_cast<size_t>(options.server.service.maxBodyBytes);
  std::string text(max + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > max) {
    std::fprintf(stderr, "vela-device-server: %s is larger than %zu bytes (--max-body)\n", path.c_str(), max);
    return 1;
  }
  std::vector<vela::DeviceFacts> devices;
  const vela::ReadResult r = vela::ReadDeviceDataList(text.data(), text.size(),
                                                      static_cast<size_t>(options.server.service.maxDevices), &devices);
  if (r.status != vela::ReadStatus::kOk) {
    std::fprintf(stderr, "vela-device-server: %s: %s\n", path.c_str(), r.message.c_str());
    return 1;
  }
  std::fputs(vela::ExplainReport(classifier, vela::MergeByMac(std::move(devices))).c_str(), stdout);
  return 0;
}

std::string UrlHost(const std::string& address) {
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

}  // namespace

int main(int argc, char** argv) {
  vela::ServerOptions options;
  std::string error;
  switch (vela::ParseServerOptions(argc, argv, &options, &error)) {
    case vela::OptionsResult::kHelp: std::fputs(vela::ServerUsage(), stdout); return 0;
    case vela::OptionsResult::kVersion: std::printf("vela-device-server %s\n", VELA_VERSION); return 0;
    case vela::OptionsResult::kError:
      std::fprintf(stderr, "vela-device-server: %s (--help lists the options)\n", error.c_str());
      return 2;
    case vela::OptionsResult::kRun: break;
  }

  const std::string rulesFile =
      options.rulesFile.empty() ? vela::DefaultRulesFile(kexProgramFolderPeer()) : options.rulesFile;
  vela::ClassifyRules rules;
  std::vector<std::string> errors;
  if (!rules.Load(rulesFile, &errors)) {
    for (const std::string& e : errors) std::fprintf(stderr, "vela-device-server: %s\n", e.c_str());
    return 1;
  }
  if (options.checkRules) {
    std::fprintf(stderr, "vela-device-server: %s: %zu rules\n", rulesFile.c_str(), rules.rules().size());
    return 0;
  }
  vela::OuiRegistry oui;
  const std::string ouiFile = options.ouiFile.empty() ? vela::kDefaultOuiFile : options.ouiFile;
  if (!oui.Load(ouiFile, &error)) {
    std::fprintf(stderr, "vela-device-server: %s\n", error.c_str());
    return 1;
  }
  if (!options.explainFile.empty()) {
    return Explain(vela::Classifier(std::move(rules), std::move(oui)), options.explainFile, options);
  }
  if (options.server.httpsPort >= 0) {
    if (!ReadPem(options.certFile, &options.server.certPem) || !ReadPem(options.keyFile, &options.server.keyPem)) {
      std::fprintf(stderr, "vela-device-server: cannot read the certificate or key file\n");
      return 1;
    }
  }
  const vela::Classifier classifier(std::move(rules), std::move(oui));
  options.server.service.classifier = &classifier;
  options.server.service.keys = vela::CbcKeysForServerType(vela::LoadDeploymentSettings(), options.serverType);
  error = vela::CheckKeysForListen(options.server.listen, options.server.service.keys, options.serverType);
  if (!error.empty()) {
    std::fprintf(stderr, "vela-device-server: %s\n", error.c_str());
    return 1;
  }
  RaiseDescriptorLimit();

  // The listeners' threads inherit the blocked signals; the main thread waits for them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  vela::DeviceServer server;
  if (!server.Start(options.server, &error)) {
    std::fprintf(stderr, "vela-device-server: %s\n", error.c_str());
    return 1;
  }
  const std::string prefix = vela::NormalizePrefix(options.server.service.prefix);
  const std::string host = UrlHost(options.server.listen);
  std::fprintf(stderr, "vela-device-server: %zu rules from %s, %zu OUIs, server type %d\n",
               classifier.rules().rules().size(), rulesFile.c_str(), classifier.oui().size(), options.serverType);
  if (server.httpPort() >= 0) {
    std::fprintf(stderr, "vela-device-server: listening on http://%s:%d%s\n", host.c_str(), server.httpPort(),
                 prefix.c_str());
  }
  if (server.httpsPort() >= 0) {
    std::fprintf(stderr, "vela-device-server: listening on https://%s:%d%s\n", host.c_str(), server.httpsPort(),
                 prefix.c_str());
  }
  int signo = 0;
  sigwait(&stopSignals, &signo);
  std::fprintf(stderr, "vela-device-server: stopping (signal %d)\n", signo);
  server.Stop();
  return 0;
}
