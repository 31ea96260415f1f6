// The table of SNMP object names and the lookup over it.
#include "cli/cli_snmp_names.h"

#include <cctype>

namespace vela {
namespace {

struct SnmpObject {
  const char* oid;  // the object, without instance and without the leading dot
  const char* name;
  bool tells = false;  // it says what the device is (name, maker, model, place)
};

constexpr SnmpObject kObjects[] = {
    // SNMPv2-MIB system group and its sysORTable
    {"1.3.6.1.2.1.1.1", "sysDescr", true},
    {"1.3.6.1.2.1.1.2", "sysObjectID", true},
    {"1.3.6.1.2.1.1.3", "sysUpTime"},
    {"1.3.6.1.2.1.1.4", "sysContact", true},
    {"1.3.6.1.2.1.1.5", "sysName", true},
    {"1.3.6.1.2.1.1.6", "sysLocation", true},
    {"1.3.6.1.2.1.1.7", "sysServices"},
    {"1.3.6.1.2.1.1.8", "sysORLastChange"},
    {"1.3.6.1.2.1.1.9.1.2", "sysORID"},
    {"1.3.6.1.2.1.1.9.1.3", "sysORDescr"},
    {"1.3.6.1.2.1.1.9.1.4", "sysORUpTime"},
    // IF-MIB interfaces
    {"1.3.6.1.2.1.2.1", "ifNumber"},
    {"1.3.6.1.2.1.2.2.1.1", "ifIndex"},
    {"1.3.6.1.2.1.2.2.1.2", "ifDescr"},
    {"1.3.6.1.2.1.2.2.1.3", "ifType"},
    {"1.3.6.1.2.1.2.2.1.4", "ifMtu"},
    {"1.3.6.1.2.1.2.2.1.5", "ifSpeed"},
    {"1.3.6.1.2.1.2.2.1.6", "ifPhysAddress"},
    {"1.3.6.1.2.1.2.2.1.7", "ifAdminStatus"},
    {"1.3.6.1.2.1.2.2.1.8", "ifOperStatus"},
    {"1.3.6.1.2.1.31.1.1.1.1", "ifName"},
    {"1.3.6.1.2.1.31.1.1.1.18", "ifAlias"},
    // HOST-RESOURCES-MIB
    {"1.3.6.1.2.1.25.1.1", "hrSystemUptime"},
    {"1.3.6.1.2.1.25.2.2", "hrMemorySize"},
    {"1.3.6.1.2.1.25.3.2.1.2", "hrDeviceType"},
    {"1.3.6.1.2.1.25.3.2.1.3", "hrDeviceDescr", true},
    {"1.3.6.1.2.1.25.3.2.1.5", "hrDeviceStatus"},
    {"1.3.6.1.2.1.25.3.5.1.1", "hrPrinterStatus"},
    {"1.3.6.1.2.1.25.4.2.1.2", "hrSWRunName"},
    // Printer-MIB
    {"1.3.6.1.2.1.43.5.1.1.16", "prtGeneralPrinterName", true},
    {"1.3.6.1.2.1.43.5.1.1.17", "prtGeneralSerialNumber", true},
    {"1.3.6.1.2.1.43.8.2.1.13", "prtInputName"},
    {"1.3.6.1.2.1.43.11.1.1.6", "prtMarkerSuppliesDescription"},
    {"1.3.6.1.2.1.43.11.1.1.8", "prtMarkerSuppliesMaxCapacity"},
    {"1.3.6.1.2.1.43.11.1.1.9", "prtMarkerSuppliesLevel"},
    {"1.3.6.1.2.1.43.16.5.1.2", "prtConsoleDisplayBufferText"},
    // ENTITY-MIB
    {"1.3.6.1.2.1.47.1.1.1.1.2", "entPhysicalDescr", true},
    {"1.3.6.1.2.1.47.1.1.1.1.7", "entPhysicalName"},
    {"1.3.6.1.2.1.47.1.1.1.1.8", "entPhysicalHardwareRev"},
    {"1.3.6.1.2.1.47.1.1.1.1.9", "entPhysicalFirmwareRev", true},
    {"1.3.6.1.2.1.47.1.1.1.1.10", "entPhysicalSoftwareRev", true},
    {"1.3.6.1.2.1.47.1.1.1.1.11", "entPhysicalSerialNum", true},
    {"1.3.6.1.2.1.47.1.1.1.1.12", "entPhysicalMfgName", true},
    {"1.3.6.1.2.1.47.1.1.1.1.13", "entPhysicalModelName", true},
};

// An instance is one or more numbers after the object's OID.
bool IsInstance(const std::string& text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.' ? text[i - 1] == '.' : !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace

std::string SnmpObjectName(const std::string& oid) {
  const std::string bare = !oid.empty() && oid.front() == '.' ? oid.substr(1) : oid;
  for (const SnmpObject& o : kObjects) {
    const std::string prefix = std::string(o.oid) + ".";
    if (bare.size() <= prefix.size() || bare.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string instance = bare.substr(prefix.size());
    if (!IsInstance(instance)) continue;
    return instance == "0" ? o.name : std::string(o.name) + "." + instance;
  }
  return bare;
}

bool IsNamedSnmpObject(const std::string& name) {
  return !name.empty() && std::isalpha(static_cast<unsigned char>(name.front()));
}

bool SnmpObjectTells(const std::string& name) {
  const std::string object = name.substr(0, name.find('.'));
  for (const SnmpObject& o : kObjects)
    if (o.tells && object == o.name) return true;
  return false;
}

}  // namespace vela
