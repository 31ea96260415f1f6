// PageTitleName: which page titles name a device, and the login word cut off.
#include "devserver/page_title_name.h"

#include <cctype>
#include <string_view>

#include "devserver/classify_rules.h"

namespace vela {

namespace {

// Titles of pages that every server of a kind shows, whatever the device.
constexpr const char* kPlaceholders[] = {
    "*Default Page*", "*Test Page*",  "Welcome to nginx*", "IIS Windows*", "Index of *",  "It works*",
    "*Not Found*",    "*Unauthori?ed*", "*Forbidden*",     "*Error*",      "Bad Request*", "*Moved*",
    "Redirect*",      "Loading*",     "Please wait*",      "Untitled*",    "Document",    "Home",
    "Index",          "Welcome",      "Main",              "Default",      "Web Server",  "Web UI",
    "Login",          "Log in",       "Logon",             "Sign in",      "Authentication*",
};

// Login words a page title ends with after the device's name.
constexpr const char* kLoginWords[] = {"login", "log in", "logon", "sign in", "login page"};

constexpr size_t kMaxTitle = 128;  // longer titles are sentences, not names

bool IsSeparator(char c) { return c == ' ' || c == '-' || c == '|' || c == ':' || c == '/'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool EndsWithWord(std::string_view s, std::string_view word) {
  if (s.size() <= word.size()) return false;
  const std::string_view tail = s.substr(s.size() - word.size());
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != word[i]) return false;
  return IsSeparator(s[s.size() - word.size() - 1]);
}

// "404 Not Found", "401 Unauthorized": an HTTP status as the title.
bool IsStatusLine(std::string_view s) {
  return s.size() >= 3 && std::isdigit(static_cast<unsigned char>(s[0])) &&
         std::isdigit(static_cast<unsigned char>(s[1])) && std::isdigit(static_cast<unsigned char>(s[2])) &&
         (s.size() == 3 || s[3] == ' ');
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view FirstWord(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && !std::isspace(static_cast<unsigned char>(s[n])) && s[n] != ',' && s[n] != '.') ++n;
  return s.substr(0, n);
}

}  // namespace

std::string PageTitleName(const std::string& title, const std::string& vendor) {
  std::string_view name = Trim(title);
  if (name.empty() || name.size() > kMaxTitle || IsStatusLine(name)) return {};
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};  // a line break or control: garbled
  for (const char* pattern : kPlaceholders)
    if (GlobMatch(pattern, name)) return {};
  for (const char* word : kLoginWords) {
    if (EndsWithWord(name, word)) {
      name.remove_suffix(std::string_view(word).size());
      while (!name.empty() && IsSeparator(name.back())) name.remove_suffix(1);
      break;
    }
  }
  name = Trim(name);
  const std::string_view maker = Trim(vendor);
  if (name.empty() || EqualsIgnoreCase(name, maker) || EqualsIgnoreCase(name, FirstWord(maker))) return {};
  return std::string(name);
}

}  // namespace vela
