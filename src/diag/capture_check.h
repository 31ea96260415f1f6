// Readiness for device detection: the process's network capabilities, the
// capture helper, and
// whether live capture can be opened on an interface. Nothing is installed.
#pragma once

#include <string>

namespace vela {

// True when the process holds effective CAP_NET_RAW and CAP_NET_ADMIN (root
// does, and so does a binary given them with setcap).
bool HasNetworkCapabilities();

// True when this process can capture and send frames: it holds those
// capabilities, or it can run the capture helper, vela-netcap. On false,
// REASON (may be null) says what the helper lacks.
bool CanCaptureFrames(std::string* reason);

// True when a live capture can be opened on INTERFACE_NAME (the capture is
// closed again at once; nothing is sent). On false, ERROR (may be null)
// receives the capture library's reason, which is also written to the
// debugger output.
bool CanCaptureLive(const std::string& interface_name, std::string* error = nullptr);

}  // namespace vela
