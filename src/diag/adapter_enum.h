// Enumeration of this machine's Ethernet-type network adapters.
#pragma once

#include "diag/adapter_record.h"

namespace vela {

// Appends one record per Ethernet-type link except loopback (wired, wireless,
// virtual), in interface-index order. Connection name = interface name,
// device name = driver description (made unique with " #2", " #3", ...),
// GUID = "{" + name + "}", status from the link state; connected records get
// the first IPv4 address, its mask and the default gateway, or the status
// "無効なアドレス(IPv6アドレス)" when one of them is missing.
// Answers true when the system could be asked (also when nothing qualified),
// false when the interface or address list cannot be read; the list is then
// left as it was.
bool EnumerateAdapters(AdapterList& list);

}  // namespace vela
