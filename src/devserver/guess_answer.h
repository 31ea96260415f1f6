// The device server's answer: root "okapi", child "devices", one "device" per
// classified entry with "mac" (upper case), "ip", "name" ("unknown" when none),
// "platform" (when known) and "assumptions"/"assumption" holding "device-type"
// (a device type key, "PC" with a platform, or "unknown"), and "maker-name",
// "model-name", "model-number" when known.
#pragma once

#include <string>
#include <vector>

#include "devserver/classifier.h"
#include "devserver/device_facts.h"

namespace vela {

struct AnsweredDevice {
  std::string mac;
  std::string ip;
  DeviceGuess guess;
};

// The UTF-8 XML text of the answer; every device text is made XML-safe
// (ill-formed UTF-8 and forbidden characters become U+FFFD).
std::string MakeGuessAnswer(const std::vector<AnsweredDevice>& devices);

}  // namespace vela
