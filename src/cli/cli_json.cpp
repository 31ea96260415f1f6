// The JSON writer of the CLI's result file.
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

}  // namespace vela
