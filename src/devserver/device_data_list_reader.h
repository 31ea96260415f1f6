// Reads the device-data-list document that the survey posts into one
// DeviceFacts per "entry". Outside input: the text is parsed by tinyxml2, which
// expands no entities beyond the predefined ones, fetches nothing and bounds
// the element depth; the number of entries is capped by the caller.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "devserver/device_facts.h"

namespace vela {

enum class ReadStatus {
  kOk,
  kNotXml,             // the text does not parse as XML
  kNotDeviceDataList,  // XML, but its root is not "device-data-list"
  kTooManyDevices,     // more "entry" elements than allowed
};

struct ReadResult {
  ReadStatus status = ReadStatus::kOk;
  std::string message;  // short reason when not kOk
  int version = 1;      // the root's "version" attribute; 1 when absent or not a number
};

// Appends one DeviceFacts per "entry" (with a "mac" attribute) to *devices, in
// document order. On any failure *devices is left empty.
ReadResult ReadDeviceDataList(const char* text, size_t length, size_t maxDevices, std::vector<DeviceFacts>* devices);

}  // namespace vela
