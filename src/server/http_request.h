// HttpRequest: the one-shot request façade of the HTTP client. Parameters and results
// are property maps; it never throws.
//
// Parameters (all optional): "url" text; "postString" text (non-empty: POST);
// "fileName" text ("VelaSuvey_DownloadTemp", inside the temporary directory);
// "noSave" bool (true: body in memory); "timeout" 64-bit seconds (600); "proxy"
// bool (true: discover); "requestHeaderF"/"requestHeaderS" text (one extra header);
// "maxSize" 64-bit bytes (0: the client's limits), the most a body may hold in
// memory or in the file. The whole transfer must end within four times "timeout".
// Results (always all three): "ErrorNumber" 64-bit (0, the HTTP status, -1 when
// cancelled, or an error code); "Msg" int 0 or text; "value" text or int 0.
#pragma once

#include <atomic>
#include <string>

#include "server/property_map.h"

namespace vela {

class HttpRequest {
 public:
  // Performs one request. cancel may be null; when it is set, a body read that has
  // lasted 1000 seconds stops with "ErrorNumber" -1.
  static void Perform(const std::atomic<bool>* cancel, const PropertyMap& params, PropertyMap* result);

  // The same with a flag that is never set.
  static PropertyMap Perform(const PropertyMap& params);
};

}  // namespace vela
