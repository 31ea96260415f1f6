// The JSON writer of the CLI's result file, and the object of one device.
#include "cli/cli_json.h"

#include <cstdio>

#include "dis/base/text_escape.h"

namespace vela {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t len =
        kexUtf8SequenceLength(reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no character
      ++i;
      continue;
    }
    if (len > 1) {
      out.append(text, i, len);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
    i += len;
  }
  return out + "\"";
}

JsonWriter& JsonWriter::Key(const std::string& name) {
  Separate();
  out_ += JsonString(name) + ": ";
  afterKey_ = true;
  return *this;
}

void JsonWriter::Separate() {
  if (afterKey_) return;
  if (depth_ > 0) {
    if (!first_) out_ += ',';
    Indent();
  }
  first_ = false;
}

void JsonWriter::Indent() {
  out_ += '\n';
  out_.append(static_cast<size_t>(depth_) * 2, ' ');
}

void JsonWriter::Open(char bracket) {
  Separate();
  afterKey_ = false;
  out_ += bracket;
  ++depth_;
  first_ = true;
}

void JsonWriter::Close(char bracket) {
  const bool empty = first_;
  --depth_;
  if (!empty) Indent();
  out_ += bracket;
  first_ = false;
}

void JsonWriter::Scalar(const std::string& text) {
  Separate();
  afterKey_ = false;
  out_ += text;
}

void WriteDeviceJson(JsonWriter& w, const DeviceRecord& d) {
  w.BeginObject();
  w.Key("mac").String(d.mac);
  w.Key("ip").String(d.ip);
  w.Key("name").String(d.name);
  w.Key("name_source").String(NameSourceLabel(d.nameSource));
  // The type shown; a provisional one says so until the final answer.
  w.Key("type").String(ShownType(d));
  w.Key("type_provisional").Bool(TypeIsProvisional(d));
  w.Key("platform").String(d.platform);
  w.Key("maker").String(d.maker);
  w.Key("model_name").String(d.modelName);
  w.Key("model_number").String(d.modelNumber);
  w.Key("caution").Bool(d.caution);
  w.Key("remarks").String(d.remarks);
  w.Key("vendor").String(d.vendor);
  w.Key("this_pc").Bool(d.thisPc);
  w.Key("lost").Bool(d.lost);
  w.Key("mdns_host").String(d.mdnsHost);
  w.Key("services").BeginArray();
  for (const std::string& s : d.services) w.String(s);
  w.EndArray();
  w.Key("wsd_types").String(d.wsdTypes);
  w.Key("dhcp_params").String(d.dhcpParams);
  w.Key("dhcp_vendor_class").String(d.dhcpVendorClass);
  w.EndObject();
}

}  // namespace vela
