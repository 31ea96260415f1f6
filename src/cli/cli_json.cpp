// The JSON writer of the CLI's result file.
#include "cli/cli_json.h"

#include <cstdio>

namespace vela {

namespace {

// Length of the well-formed UTF-8 sequence at TEXT[I], or 0 when none starts
// there (overlong, surrogate, above U+10FFFF, cut short).
size_t Utf8SequenceLength(const std::string& text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return 1;
  size_t len;
  unsigned min;
  unsigned value;
  if ((c & 0xE0) == 0xC0) {
    len = 2, min = 0x80, value = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, min = 0x800, value = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, value = c & 0x07;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const unsigned char b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t len = Utf8SequenceLength(text, i);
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
  after_key_ = true;
  return *this;
}

void JsonWriter::Separate() {
  if (after_key_) return;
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
  after_key_ = false;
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
  after_key_ = false;
  out_ += text;
}

}  // namespace vela
