// Cell widths of UTF-8 text and the cuts, pads and wraps built on them.
#include "cli/cli_text_cells.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

namespace vela {
namespace {

struct Range {
  char32_t first, last;
};

// Wide (W) and fullwidth (F) blocks of East Asian Width, in order.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Combining marks and zero-width characters.
constexpr Range kZero[] = {
    {0x0300, 0x036F}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

bool In(const Range* begin, const Range* end, char32_t c) {
  for (const Range* r = begin; r != end; ++r) {
    if (c < r->first) return false;
    if (c <= r->last) return true;
  }
  return false;
}

// The character at TEXT[AT]: its byte length (1 for a broken byte) and cells.
struct Char {
  size_t bytes;
  size_t cells;
};

Char At(const std::string& text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return {1, 1};
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {1, 1};
    c = (c << 6) | (next & 0x3F);
  }
  if (In(std::begin(kZero), std::end(kZero), c)) return {length, 0};
  return {length, In(std::begin(kWide), std::end(kWide), c) ? 2u : 1u};
}

}  // namespace

size_t TextCells(const std::string& text) {
  size_t cells = 0;
  for (size_t i = 0; i < text.size();) {
    const Char c = At(text, i);
    cells += c.cells;
    i += c.bytes;
  }
  return cells;
}

std::string CutToCells(const std::string& text, size_t width) {
  if (TextCells(text) <= width) return text;
  if (width == 0) return std::string();
  size_t cells = 0, end = 0;
  while (end < text.size()) {
    const Char c = At(text, end);
    if (cells + c.cells > width - 1) break;
    cells += c.cells;
    end += c.bytes;
  }
  return text.substr(0, end) + "~";
}

std::string PadToCells(const std::string& text, size_t width) {
  const size_t cells = TextCells(text);
  return cells >= width ? text + " " : text + std::string(width - cells, ' ');
}

std::vector<std::string> WrapToCells(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  if (width < 2) width = 2;
  size_t start = 0;
  while (start < text.size()) {
    size_t cells = 0, end = start, space = std::string::npos;
    while (end < text.size()) {
      const Char c = At(text, end);
      if (cells + c.cells > width) break;
      if (text[end] == ' ') space = end;
      cells += c.cells;
      end += c.bytes;
    }
    if (end < text.size() && space != std::string::npos && space > start) end = space;
    lines.push_back(text.substr(start, end - start));
    start = end;
    while (start < text.size() && text[start] == ' ') ++start;  // a break eats its spaces
  }
  return lines;
}

size_t TerminalColumns(int fd) {
  if (isatty(fd) != 1) return 0;
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  const char* columns = std::getenv("COLUMNS");
  const long value = columns != nullptr ? std::strtol(columns, nullptr, 10) : 0;
  return value > 0 && value < 10000 ? static_cast<size_t>(value) : 80;
}

}  // namespace vela
