// The request to the device server: the device-data-list document, enciphered
// with the server type's CBC key, posted to base URL + "device-data-list/guess";
// the answer is plain XML (merged by the application, app/guess_response.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "dis/core/device_data_list.h"

namespace vela {


struct DeviceServerRequest {
  std::string baseUrl;     // the settings' URL; empty = the deployment default
  int serverType = 0;      // selects the CBC key and IV
  bool log = false;        // writes send.dat / receive.dat to the program folder
  std::string programDir;  // where send.dat and receive.dat go (ends in "/" or not)
  int64_t timeoutSeconds = 20;  // each time-out of the request (tests shorten it)
  const char* trace = "PostDeviceDataList";  // the name its diagnostic lines carry
};

// The largest answer the device server may send (a household's is kilobytes).
inline constexpr int64_t kMaxDeviceServerAnswerBytes = 16 * 1024 * 1024;

// The URL of the request for BASEURL (empty: DEFAULTBASE + the path).
std::string DeviceServerUrl(const std::string& baseUrl, const std::string& defaultBase);

// 0 with *RESPONSE the answer (also 0 with nothing sent when the list renders
// no document); otherwise the HTTP client's ErrorNumber. CANCEL (may be null)
// ends the request early.
int PostDeviceDataList(const DeviceServerRequest& request, TDisDeviceDataList* list, std::string* response,
                       const std::atomic<bool>* cancel = nullptr);

}  // namespace vela
