// Names of the SNMP objects a survey's walks bring back (MIB-2 system and
// interfaces groups, Host Resources, Printer and Entity MIBs), so that
// vela-discover shows "sysName" or "ifDescr.2" rather than a numeric OID.
#pragma once

#include <string>

namespace vela {

// The object's name for OID (numeric, with or without the leading dot): a
// scalar's name alone ("sysName" for .1.3.6.1.2.1.1.5.0), a table column's
// with its instance ("hrDeviceDescr.196608"); the numeric OID without its
// leading dot when the object has no name here.
std::string SnmpObjectName(const std::string& oid);

// Whether NAME (as SnmpObjectName gives it) is a named object.
bool IsNamedSnmpObject(const std::string& name);

// Whether the object NAME says what the device is (sysDescr, sysName,
// hrDeviceDescr.N, prtGeneralPrinterName.N, entPhysicalModelName.N, ...),
// rather than how it runs (uptimes, sysORTable, interface counters).
bool SnmpObjectTells(const std::string& name);

}  // namespace vela
