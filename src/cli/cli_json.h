// A small JSON writer for the CLI's result file: objects, arrays, strings
// (control characters escaped, bytes that are not UTF-8 replaced by U+FFFD),
// numbers and booleans, indented two spaces.
#pragma once

#include <cstdint>
#include <string>

#include "app/device_record.h"

namespace vela {

// TEXT as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);

class JsonWriter {
 public:
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The name of the next member of the current object.
  JsonWriter& Key(const std::string& name);
  void String(const std::string& text) { Scalar(JsonString(text)); }
  void Int(int64_t value) { Scalar(std::to_string(value)); }
  void Bool(bool value) { Scalar(value ? "true" : "false"); }
  void Null() { Scalar("null"); }
  // The document, with a final newline.
  std::string Text() const { return out_ + "\n"; }

 private:
  void Open(char bracket);
  void Close(char bracket);
  void Scalar(const std::string& text);
  void Separate();
  void Indent();

  std::string out_;
  int depth_ = 0;
  bool first_ = true;      // no member or element yet at this depth
  bool afterKey_ = false; // a key was written; its value follows on the line
};

// One device of the result as an object: the record's fields, where its name
// came from, and what it announced over mDNS, WS-Discovery and DHCP. "type"
// is the type shown: a provisional one while the record has no final type,
// with "type_provisional" true.
void WriteDeviceJson(JsonWriter& w, const DeviceRecord& d);

}  // namespace vela
