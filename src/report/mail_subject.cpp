// Subject template formatting (strftime conventions on wide characters).
#include "report/mail_subject.h"

#include <cwchar>
#include <string_view>

namespace vela {
namespace {

constexpr size_t kFormatLimit = 127;   // characters the formatted subject may have
constexpr size_t kSubjectLimit = 100;  // characters kept of it
constexpr int kShortenAttempts = 100;

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

std::wstring Utf8ToWide(const std::string& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                 : (c & 0xF8) == 0xF0               ? 4
                                                    : 0;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len != 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(L'\xFFFD');
      ++i;
      continue;
    }
    out.push_back(static_cast<wchar_t>(cp));
    i += len;
  }
  return out;
}

std::string WideToUtf8(const std::wstring& w) {
  std::string out;
  for (wchar_t wc : w) {
    const char32_t c = static_cast<char32_t>(wc);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// FORMAT with NOW; empty when the result does not fit the limit.
std::wstring Format(const std::wstring& format, const std::tm& now) {
  if (format.empty()) return std::wstring();
  wchar_t buf[kFormatLimit + 1];
  const size_t n = std::wcsftime(buf, kFormatLimit + 1, format.c_str(), &now);
  return std::wstring(buf, n);
}

}  // namespace

std::string SanitizeSubjectFormat(const std::string& format) {
  static const char* const kUnsupported[] = {
      "%C", "%D", "%e", "%E", "%f", "%F", "%G", "%h", "%i", "%J", "%k", "%K", "%l", "%L",
      "%n", "%N", "%o", "%O", "%P", "%q", "%Q", "%r", "%R", "%s", "%t", "%T", "%u"};
  std::string s = format;
  for (const char* code : kUnsupported) ReplaceAll(s, code, "__");
  static const std::string_view kSupported = "%AHIMSUWXYZabcdjmpwxyz";
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (i + 1 < s.size() && kSupported.find(s[i + 1]) != std::string_view::npos) {
      ++i;  // keep the code and its character
    } else {
      s[i] = '_';
    }
  }
  return s;
}

std::string BuildMailSubject(const std::string& subjectTemplate, const std::tm& now,
                             const std::string& version) {
  std::string tmpl = subjectTemplate;
  ReplaceAll(tmpl, "%V", version);
  std::wstring format = Utf8ToWide(SanitizeSubjectFormat(tmpl));
  std::wstring result = Format(format, now);
  for (int i = 0; result.empty() && i < kShortenAttempts && !format.empty(); ++i) {
    format.pop_back();
    if (!format.empty() && format.back() == L'%') format.pop_back();
    result = Format(format, now);
  }
  if (result.size() > kSubjectLimit) result.resize(kSubjectLimit);
  if (result.empty()) return "No Subject";
  return WideToUtf8(result);
}

std::string BuildMailSubjectNow(const std::string& subjectTemplate) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return BuildMailSubject(subjectTemplate, local);
}

}  // namespace vela
