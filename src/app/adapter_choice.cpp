// Adapter selection rules of the preparation page.
#include "app/adapter_choice.h"

namespace vela {

int InitialAdapterRow(const AdapterList& adapters, int remembered) {
  if (remembered >= 0 && remembered < static_cast<int>(adapters.size())) return remembered;
  for (size_t i = 0; i < adapters.size(); ++i) {
    if (adapters[i].status == kAdapterStatusConnected) return static_cast<int>(i);
  }
  return -1;
}

const AdapterRecord* AdapterForDeviceName(const AdapterList& adapters, const std::string& device_name) {
  for (const AdapterRecord& a : adapters) {
    if (a.deviceName == device_name) return &a;
  }
  return nullptr;
}

std::string NicId(const AdapterRecord& adapter) { return "\\Device\\NPF_" + adapter.guid; }

}  // namespace vela
