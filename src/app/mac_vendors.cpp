// MacVendors: the process-wide registry, loaded once under std::call_once.
#include "app/mac_vendors.h"

#include <mutex>

#include "diag/diag_log.h"

namespace vela {

const OuiRegistry& MacVendors(const std::string& path) {
  static OuiRegistry registry;
  static std::once_flag loaded;
  std::call_once(loaded, [&] {
    const std::string file = path.empty() ? kDefaultOuiFile : path;
    std::string error;
    if (!registry.Load(file, &error)) {
      registry = OuiRegistry();
      Diag(DiagLevel::kWarning, "MAC vendors are not shown: %s (install ieee-data)", error.c_str());
    }
  });
  return registry;
}

}  // namespace vela
