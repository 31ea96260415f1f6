// UTF-8 -> Windows-31J (ICU) -> ISO-2022-JP (byte algorithm of the mail).
#include "report/iso2022jp.h"

#include <unicode/ucnv.h>

#include <map>
#include <memory>
#include <vector>

namespace vela {
namespace {

constexpr char kEscKanji[] = "\x1b$B";
constexpr char kEscKana[] = "\x1b(I";
constexpr char kEscAscii[] = "\x1b(B";

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Windows-31J converter: ICU names it "windows-31j" (an alias of
// ibm-943_P15A-2003); the table name itself is the fallback.
ConverterPtr OpenWindows31j() {
  for (const char* name : {"windows-31j", "ibm-943_P15A-2003"}) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name, &status);
    if (U_SUCCESS(status) && c != nullptr) return ConverterPtr(c);
  }
  return ConverterPtr();
}

std::u16string Utf8ToUtf16(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr conv(ucnv_open("UTF-8", &status));
  if (U_FAILURE(status)) return std::u16string();
  // Malformed and truncated sequences become U+FFFD (ICU's default substitute),
  // which Windows-31J does not hold and so ends as "?".
  std::u16string out(utf8.size() + 1, u'\0');
  status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(out.data()),
                            static_cast<int32_t>(out.size()), utf8.data(),
                            static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) return std::u16string();
  out.resize(static_cast<size_t>(n));
  return out;
}

// Character of one double-byte Windows-31J code, or 0 when it has none.
char32_t DecodeDoubleByte(UConverter* conv, unsigned lead, unsigned trail) {
  const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  UChar out[4];
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(conv);
  int32_t n = ucnv_toUChars(conv, out, 4, bytes, 2, &status);
  if (U_FAILURE(status) || n != 1 || out[0] == 0xFFFD || out[0] == 0x1A) return 0;
  return out[0];
}

// Vendor-extension table: each code with a lead byte from 0xFA on mapped to the
// lowest code below 0xF040 that stands for the same character (NEC special
// characters of row 13, the NEC-selected IBM extensions of rows 89 to 92, or a
// standard code). Built once from the converter's own table.
class VendorExtensionTable {
 public:
  VendorExtensionTable() {
    ConverterPtr conv = OpenWindows31j();
    if (!conv) return;
    std::map<char32_t, unsigned> lowest;
    for (unsigned lead = 0x81; lead <= 0xEF; ++lead) {
      if (lead >= 0xA0 && lead < 0xE0) continue;
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        char32_t ch = DecodeDoubleByte(conv.get(), lead, trail);
        if (ch != 0) lowest.emplace(ch, (lead << 8) | trail);
      }
    }
    for (unsigned lead = 0xFA; lead <= 0xFC; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        char32_t ch = DecodeDoubleByte(conv.get(), lead, trail);
        auto it = ch != 0 ? lowest.find(ch) : lowest.end();
        if (it != lowest.end()) map_[(lead << 8) | trail] = it->second;
      }
    }
  }
  // The standard code for CODE, or 0 when there is none.
  unsigned Lookup(unsigned code) const {
    auto it = map_.find(code);
    return it == map_.end() ? 0 : it->second;
  }

 private:
  std::map<unsigned, unsigned> map_;
};

const VendorExtensionTable& VendorTable() {
  static const VendorExtensionTable table;
  return table;
}

bool IsLeadByte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailByte(unsigned b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// JIS X 0208 code of a standard Shift_JIS pair (lead 0x81-0x9F or 0xE0-0xEF).
unsigned SjisToJis(unsigned lead, unsigned trail) {
  unsigned row = (lead >= 0xE0 ? lead - 0x40 : lead) - 0x81;
  unsigned j1, j2;
  if (trail >= 0x9F) {
    j1 = row * 2 + 0x22;
    j2 = trail - 0x7E;
  } else {
    j1 = row * 2 + 0x21;
    j2 = trail - (trail >= 0x80 ? 0x20 : 0x1F);
  }
  return (j1 << 8) | j2;
}

enum class JisMode { kAscii, kKanji, kKana };

class JisWriter {
 public:
  void Ascii(char c) {
    Switch(JisMode::kAscii);
    out_.push_back(c);
  }
  void Kanji(unsigned jis) {
    Switch(JisMode::kKanji);
    out_.push_back(static_cast<char>(jis >> 8));
    out_.push_back(static_cast<char>(jis & 0xFF));
  }
  void Kana(unsigned byte) {
    Switch(JisMode::kKana);
    out_.push_back(static_cast<char>(byte & 0x7F));
  }
  std::string Finish() {
    Switch(JisMode::kAscii);
    return std::move(out_);
  }

 private:
  void Switch(JisMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    out_ += mode == JisMode::kKanji ? kEscKanji : mode == JisMode::kKana ? kEscKana : kEscAscii;
  }
  JisMode mode_ = JisMode::kAscii;
  std::string out_;
};

}  // namespace

std::string Utf8ToWindows31j(const std::string& utf8) {
  if (utf8.empty()) return std::string();
  ConverterPtr conv = OpenWindows31j();
  if (!conv) return std::string(utf8.size(), '?');
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setSubstChars(conv.get(), "?", 1, &status);
  std::u16string wide = Utf8ToUtf16(utf8);
  std::string out(wide.size() * 2 + 1, '\0');
  status = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()),
                              reinterpret_cast<const UChar*>(wide.data()),
                              static_cast<int32_t>(wide.size()), &status);
  if (U_FAILURE(status)) return std::string(wide.size(), '?');
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Windows31jToIso2022jp(const std::string& sjis) {
  JisWriter writer;
  const size_t size = sjis.size();
  for (size_t i = 0; i < size; ++i) {
    const unsigned b = static_cast<unsigned char>(sjis[i]);
    if (b < 0x80) {
      writer.Ascii(static_cast<char>(b));
      continue;
    }
    if (b >= 0xA1 && b <= 0xDF) {
      writer.Kana(b);
      continue;
    }
    if (!IsLeadByte(b)) {
      writer.Ascii('?');
      continue;
    }
    if (i + 1 >= size) {  // a lead byte without its trail byte
      writer.Ascii('?');
      break;
    }
    const unsigned t = static_cast<unsigned char>(sjis[i + 1]);
    if (!IsTrailByte(t)) {
      // The pair is broken; the second byte is read again on its own.
      writer.Ascii('?');
      continue;
    }
    ++i;
    unsigned lead = b, trail = t;
    if (b >= 0xFA) {
      unsigned code = VendorTable().Lookup((b << 8) | t);
      if (code == 0) {
        writer.Ascii('?');
        continue;
      }
      lead = code >> 8;
      trail = code & 0xFF;
    } else if (b >= 0xF0) {  // user-defined area: no JIS code
      writer.Ascii('?');
      continue;
    }
    writer.Kanji(SjisToJis(lead, trail));
  }
  return writer.Finish();
}

std::string Utf8ToIso2022jp(const std::string& utf8) {
  return Windows31jToIso2022jp(Utf8ToWindows31j(utf8));
}

}  // namespace vela
