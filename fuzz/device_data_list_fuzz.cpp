// The device-data-list document as the device server reads it: the reader, the
// classifier over every kind of rule field, and the answer written from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devserver/classifier.h"
#include "devserver/device_data_list_reader.h"
#include "devserver/guess_answer.h"
#include "fuzz_util.h"

namespace {

// One rule per kind of field, so that every fact the reader fills is matched.
const char kRules[] =
    "mac.vendor * => maker=$, weight=5\n"
    "name *a* => type=TV\n"
    "dhcp.hostname ESP_* => type=LIFE\n"
    "dhcp.vendor android-* => type=COM_Cellular, platform=Android\n"
    "nbns.name *NAS* => type=NAS\n"
    "nbns.workgroup * => number=$, weight=1\n"
    "smb.name * => model=$, weight=1\n"
    "smb.os 6.? => type=PC, platform=Windows\n"
    "smb.role unix => type=NAS\n"
    "snmp.sysDescr *Router* => type=Router\n"
    "snmp.sysObjectID 1.3.6.1.4.* => platform=$\n"
    "snmp.sysName * => model=$\n"
    "snmp.hrDeviceDescr * => model=$\n"
    "snmp.printer * => type=Printer\n"
    "snmp.oid 1.3.6.1.2.1.43.* => type=Printer\n"
    "snmp.1.3.6.1.2.1.25 *?*?* => number=$\n"
    "upnp.deviceType *:device:*:* => type=AV, maker=$\n"
    "upnp.friendlyName * => model=$\n"
    "http.realm *Router* => type=Router\n"
    "http.title *a*b*c* => type=LIFE_WebCamera\n"
    "telnet.banner *camera* => type=LIFE_WebCamera\n"
    "ssh.banner SSH-2.0-* => platform=$\n"
    "ftp.banner 220* => type=NAS\n"
    "port 9100 => type=Printer\n"
    "dhcp.params 1,3,6* => type=PC, platform=Windows 7\n"
    "dhcp.maxsize 1500 => number=$\n"
    "mdns.host *.local => platform=Windows\n"
    "mdns.name * => model=$\n"
    "mdns.service _ipp._tcp => type=Printer\n"
    "mdns.txt.ty * => model=$\n"
    "wsd.type *Computer => type=PC, platform=Windows\n"
    "wsd.Manufacturer * => maker=$\n";

const vela::Classifier& FuzzClassifier() {
  static const vela::Classifier* classifier = [] {
    vela::ClassifyRules rules;
    std::vector<std::string> errors;
    rules.Parse(kRules, "fuzz", &errors);
    vela::OuiRegistry oui;
    oui.Add(0x001132, "Synology Incorporated");
    return new vela::Classifier(std::move(rules), std::move(oui));
  }();
  return *classifier;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size > (1 << 20)) return 0;
  std::vector<vela::DeviceFacts> devices;
  vela::ReadDeviceDataList(reinterpret_cast<const char*>(data), size, 256, &devices);
  std::vector<vela::AnsweredDevice> answered;
  for (const vela::DeviceFacts& d : devices) answered.push_back({d.mac, d.ip, FuzzClassifier().Classify(d)});
  const std::string answer = vela::MakeGuessAnswer(answered);
  if (answer.empty()) __builtin_trap();
  return 0;
}
