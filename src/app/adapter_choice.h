// The preparation page's adapter rules: which row is selected at first, and
// what choosing a row does; and the name the Discovery library knows an
// adapter by.
#pragma once

#include <string>

#include "diag/adapter_record.h"

namespace vela {

// The row to select when the page opens: the remembered one when it is a
// valid row, else the first connected adapter, else -1 (no row).
int InitialAdapterRow(const AdapterList& adapters, int remembered);

// The record for a row chosen in the list, found by its device name (the first
// record with that name). Null when no record has that name.
const AdapterRecord* AdapterForDeviceName(const AdapterList& adapters, const std::string& device_name);

// The NIC id of ADAPTER for the library's preferences and the platform's
// adapter map: "\\Device\\NPF_" + its GUID ("{" + interface name + "}").
std::string NicId(const AdapterRecord& adapter);

}  // namespace vela
