// vela-discover: the Discovery library alone on one adapter for a given time,
// driven by the poll-loop host. Prints each event as it happens and, at the end,
// every device with all it learned (a table, or --xml / --json).
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/adapter_choice.h"
#include "app/startup.h"
#include "cli/cli_args.h"
#include "cli/cli_capture_rights.h"
#include "cli/cli_discover_options.h"
#include "cli/cli_discover_session.h"
#include "cli/cli_discover_stats.h"
#include "cli/cli_output_file.h"
#include "cli/cli_text_cells.h"
#include "diag/adapter_enum.h"
#include "diag/capture_check.h"
#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/peer_init.h"
#include "dis/base/poll_host.h"
#include "dis/core/dis_lib.h"
#include "dis/proto/dis_base_drive.h"

namespace vela {
namespace {

volatile sig_atomic_t g_interrupted = 0;
void OnSignal(int) { g_interrupted = 1; }

// The adapter to use: the named one, or the first with a full IPv4 configuration.
const AdapterRecord* ChooseAdapter(const AdapterList& adapters, const std::string& name) {
  for (const AdapterRecord& a : adapters) {
    if (name.empty() ? (!a.ipAddress.empty() && !a.subnetMask.empty()) : a.connectionName == name) return &a;
  }
  return nullptr;
}

void ListAdapters(const AdapterList& adapters) {
  if (adapters.empty()) {
    fprintf(stderr, "vela-discover: no Ethernet-type adapter on this machine (lo is never one)\n");
    return;
  }
  fprintf(stderr, "usable adapters:\n");
  for (const AdapterRecord& a : adapters) {
    fprintf(stderr, "  %-12s %s/%s\n", a.connectionName.c_str(),
            a.ipAddress.empty() ? "(no IPv4 address)" : a.ipAddress.c_str(), a.subnetMask.c_str());
  }
}

void OnPsvEvent(int32_t event, const uint8_t* mac, const TNetAddr* ip, const TDisData* data, void* context) {
  static_cast<DiscoverSession*>(context)->OnEvent(event, mac, ip, data);
}

bool ParseAddr(const std::string& text, TNetAddr* out) {
  return kex_net_parse_ipaddr(text.c_str(), static_cast<int32_t>(text.size()), out);
}

struct Run {
  int exitCode = kDiscoverOk;
};

int Discover(const DiscoverOptions& options, const AdapterRecord& adapter) {
  TNetAddr local{}, mask{};
  if (!ParseAddr(adapter.ipAddress, &local) || !ParseAddr(adapter.subnetMask, &mask) ||
      local.type != KEX_NETADDR_IPV4) {
    fprintf(stderr, "vela-discover: %s has no IPv4 address and mask\n", adapter.connectionName.c_str());
    return kDiscoverNoAdapter;
  }
  TDisLib lib;
  if (!TDisLib_Initialize(&lib)) {
    fprintf(stderr, "vela-discover: the Discovery library could not be created (see the library log)\n");
    return kDiscoverFailed;
  }
  const uint32_t start = kexGetTickCountPeer();
  // With a document on standard output, the event lines go to standard error.
  FILE* events = options.quiet ? nullptr : (options.xml || options.json) ? stderr : stdout;
  // On a terminal each event is one line cut to its width; -v, files and
  // pipes get whole lines (scripts read the facts from them).
  const size_t event_width = events != nullptr && !options.verbose ? TerminalColumns(fileno(events)) : 0;
  DiscoverSession session(events, start, local, mask, event_width);
  TDisPsvService* service = nullptr;
  TDisLib_GetService(&lib, &service);
  TDisPsvService_SetEventCallback(service, OnPsvEvent, &session);

  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(lib.base, &host);
  const std::string nicId = NicId(adapter);
  TString* nic = String_NewCS(nicId.c_str());
  TDisPref_SetString(lib.pref, nic);
  TString_Delete(nic);
  TDisPref_SetNetAddr(lib.pref, DIS_PREF_KEY_A_LOCALADDR, &local);
  TDisPref_SetNetAddr(lib.pref, DIS_PREF_KEY_A_NETMASK, &mask);
  if (options.auditTtlMs > 0) TDisPref_SetInt(lib.pref, DIS_PREF_KEY_I_DEVICE_AUDIT_TTL, options.auditTtlMs);
  if (options.auditPeriodMs > 0) {
    TDisPref_SetInt(lib.pref, DIS_PREF_KEY_I_DEVICE_AUDIT_TIMER_PERIOD, options.auditPeriodMs);
  }

  if (!options.ports.empty()) {
    TIntList* ports = IntList_NewArray(options.ports.data(), static_cast<int32_t>(options.ports.size()));
    TDisPref_SetPortList(lib.pref, ports);
    TIntList_Delete(ports);
  }

  int code = kDiscoverOk;
  if (drive == nullptr || TDisLib_Start(&lib) != KEX_E_OK) {
    fprintf(stderr, "vela-discover: discovery could not start on %s (see the library log %s)\n",
            adapter.connectionName.c_str(), KexLog_FileName() != nullptr ? KexLog_FileName() : "");
    code = kDiscoverFailed;
  } else {
    if (events != nullptr) {
      fprintf(events, "discovering on %s (%s/%s) for %d s\n", adapter.connectionName.c_str(),
              adapter.ipAddress.c_str(), adapter.subnetMask.c_str(), options.seconds);
      fflush(events);
    }
    TDisBaseDrive_StartPacketRead(drive);
    host.RunUntil([] { return g_interrupted != 0; }, static_cast<uint32_t>(options.seconds) * 1000u);
    TDisLib_Stop(&lib);
    if (options.stats) {
      const TPollHost::StepStats steps = host.Steps();
      fprintf(stderr, "engine steps: %llu, longest %.3f ms, 99th percentile %.3f ms\n",
              static_cast<unsigned long long>(steps.steps), steps.max_us / 1000.0, steps.p99_us / 1000.0);
      DiscoverCaptureCounts counts;
      TPacketReader_Counters(lib.base->packetReader->reader, &counts.reader);
      kexChannelTotalsPeer(&counts.all);
      counts.parserDrops = TPacketParser_DropCount(lib.base->packetParser->parser);
      fputs(DiscoverCaptureStatsLine(counts).c_str(), stderr);
    }
  }
  TDisPsvService_SetEventCallback(service, nullptr, nullptr);
  if (drive != nullptr) TDisBaseDrive_Delete(drive);
  TDisLib_Finalize(&lib);

  if (code == kDiscoverOk) {
    if (options.json) {
      fputs(session.Json().c_str(), stdout);
    } else if (options.xml) {
      const std::string xml = session.Xml();
      if (xml.empty()) fprintf(stderr, "vela-discover: no device was found; the document would be empty\n");
      fputs(xml.c_str(), stdout);
    } else {
      if (!options.quiet) printf("\n");
      // Every SNMP object only with -v; lines cut to a terminal's width.
      const size_t width = options.verbose ? 0 : TerminalColumns(STDOUT_FILENO);
      fputs(session.Table(width, options.verbose).c_str(), stdout);
    }
  }
  return code;
}

}  // namespace
}  // namespace vela

int main(int argc, char** argv) {
  using namespace vela;
  MakeCreatedFilesPrivate();
  DiscoverOptions options;
  std::string error;
  if (!ParseDiscoverOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    fprintf(stderr, "vela-discover: %s\nTry 'vela-discover --help' for more information.\n", error.c_str());
    return kDiscoverUsage;
  }
  if (options.help) {
    fputs(DiscoverUsage().c_str(), stdout);
    return kDiscoverOk;
  }
  if (options.version) {
    printf("vela-discover %s\n", VELA_VERSION);
    return kDiscoverOk;
  }
  std::string reason;
  if (!options.logDir.empty() && !CheckWritableFolder(options.logDir, &reason)) {
    fprintf(stderr, "vela-discover: cannot write the log file in %s: %s\n", Shown(options.logDir, 512).c_str(),
            reason.c_str());
    return kDiscoverUsage;
  }
  AdapterList adapters;
  EnumerateAdapters(adapters);
  const AdapterRecord* adapter = ChooseAdapter(adapters, options.interfaceName);
  if (adapter == nullptr) {
    if (options.interfaceName.empty()) {
      fprintf(stderr, "vela-discover: no connected adapter with an IPv4 address\n");
    } else {
      fprintf(stderr, "vela-discover: no such adapter: %s%s\n", options.interfaceName.c_str(),
              options.interfaceName == "lo" ? " (the loopback interface has no devices to discover)" : "");
    }
    ListAdapters(adapters);
    return kDiscoverNoAdapter;
  }
  std::string helperProblem;
  if (!CanCaptureFrames(&helperProblem)) {
    // Why, and what the user can do about it, in the survey's own words.
    fprintf(stderr, "vela-discover: %s (%s)\n", CaptureRightsRefusal().c_str(), helperProblem.c_str());
    return kDiscoverNoPrivilege;
  }
  KexLog_SetDebuggerChannel(options.verbose);
  if (!options.logDir.empty()) kexLogSetFolder(options.logDir.c_str());
  if (!kexInitializePeer()) {
    fprintf(stderr, "vela-discover: the Discovery platform could not start (log file, sockets, SNMP)\n");
    return kDiscoverFailed;
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  const int code = Discover(options, *adapter);
  kexFinalizePeer();
  return code;
}
