// ClassifyRules: the line parser of the rules file, its validation, and the glob
// matcher the rules use.
#include "devserver/classify_rules.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "devserver/device_type_keys.h"

namespace vela {

namespace {

constexpr size_t kMaxRulesFileBytes = 1 << 20;
constexpr size_t kMaxPatternLength = 256;
constexpr size_t kMaxValueLength = 256;

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool IsNumericOid(const std::string& s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.') {
      if (s[i + 1] == '.') return false;
    } else if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
      return false;
    }
  }
  return true;
}

bool IsElementName(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '_' && c != '-' && c != ':') return false;
  return true;
}

// A "quoted" text starting at TEXT[*pos] (the opening quote); on success *pos is
// just past the closing quote.
bool ReadQuoted(const std::string& text, size_t* pos, std::string* out) {
  out->clear();
  for (size_t i = *pos + 1; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
      *out += text[++i];
    } else if (text[i] == '"') {
      *pos = i + 1;
      return true;
    } else {
      *out += text[i];
    }
  }
  return false;
}

class LineParser {
 public:
  LineParser(const std::string& source, int line, std::vector<std::string>* errors)
      : source_(source), line_(line), errors_(errors) {}

  bool Fail(const std::string& what) {
    errors_->push_back(source_ + ":" + std::to_string(line_) + ": " + what);
    return false;
  }

  bool Parse(const std::string& text, ClassifyRule* rule) {
    rule->line = line_;
    const size_t arrow = text.find("=>");
    if (arrow == std::string::npos) return Fail("missing \"=>\"");
    const std::string left = Trim(text.substr(0, arrow));
    size_t split = 0;
    while (split < left.size() && !std::isspace(static_cast<unsigned char>(left[split]))) ++split;
    rule->field = left.substr(0, split);
    if (rule->field.empty()) return Fail("missing field");
    if (!ClassifyFieldIsKnown(rule->field)) return Fail("unknown field \"" + rule->field + "\"");
    if (!ParsePattern(Trim(left.substr(split)), &rule->pattern)) return false;
    return ParseAssignments(text.substr(arrow + 2), rule);
  }

 private:
  bool ParsePattern(const std::string& text, std::string* pattern) {
    if (!text.empty() && text[0] == '"') {
      size_t pos = 0;
      if (!ReadQuoted(text, &pos, pattern)) return Fail("unterminated quote in the pattern");
      if (pos != text.size()) return Fail("text after the quoted pattern");
    } else {
      *pattern = text;
    }
    if (pattern->empty()) return Fail("missing pattern");
    if (pattern->size() > kMaxPatternLength) return Fail("pattern longer than 256 characters");
    return true;
  }

  bool ParseAssignments(const std::string& text, ClassifyRule* rule) {
    size_t pos = 0;
    int count = 0;
    bool weightSet = false;
    while (true) {
      while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
      if (pos >= text.size()) break;
      const size_t eq = text.find('=', pos);
      const size_t comma = text.find(',', pos);
      if (eq == std::string::npos || (comma != std::string::npos && comma < eq)) {
        return Fail("expected KEY=VALUE after \"=>\"");
      }
      const std::string key = Trim(text.substr(pos, eq - pos));
      pos = eq + 1;
      while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
      std::string value;
      if (pos < text.size() && text[pos] == '"') {
        if (!ReadQuoted(text, &pos, &value)) return Fail("unterminated quote in the value of \"" + key + "\"");
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        if (pos < text.size() && text[pos] != ',') return Fail("text after the quoted value of \"" + key + "\"");
      } else {
        const size_t end = text.find(',', pos);
        value = Trim(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? text.size() : end;
      }
      if (pos < text.size()) ++pos;  // the comma
      if (!Assign(key, value, rule, &weightSet)) return false;
      ++count;
    }
    if (count == 0) return Fail("nothing after \"=>\"");
    if (rule->type.empty() && rule->maker.empty() && rule->model.empty() && rule->number.empty() &&
        rule->platform.empty()) {
      return Fail("the rule sets nothing (type, maker, model, number or platform)");
    }
    if (rule->type == "PC" && rule->platform.empty()) return Fail("type=PC needs platform=");
    return true;
  }

  bool Assign(const std::string& key, const std::string& value, ClassifyRule* rule, bool* weightSet) {
    if (value.empty()) return Fail("empty value for \"" + key + "\"");
    if (value.size() > kMaxValueLength) return Fail("value of \"" + key + "\" longer than 256 characters");
    std::string* slot = key == "type"       ? &rule->type
                        : key == "maker"    ? &rule->maker
                        : key == "model"    ? &rule->model
                        : key == "number"   ? &rule->number
                        : key == "platform" ? &rule->platform
                                            : nullptr;
    if (key == "weight") {
      if (*weightSet) return Fail("weight given twice");
      char* end = nullptr;
      const long w = std::strtol(value.c_str(), &end, 10);
      if (*end != '\0' || w < 1 || w > 1000) return Fail("weight must be a number from 1 to 1000");
      rule->weight = static_cast<int>(w);
      *weightSet = true;
      return true;
    }
    if (slot == nullptr) return Fail("unknown key \"" + key + "\"");
    if (!slot->empty()) return Fail("\"" + key + "\" given twice");
    if (key == "type" && value != "PC" && !IsDeviceTypeKey(value)) {
      return Fail("type \"" + value + "\" is not a device type key");
    }
    *slot = value;
    return true;
  }

  const std::string& source_;
  int line_;
  std::vector<std::string>* errors_;
};

}  // namespace

bool ClassifyFieldIsKnown(const std::string& field) {
  static const char* const kFields[] = {
      "mac.vendor",    "dhcp.hostname",      "dhcp.vendor",  "dhcp.params",   "dhcp.maxsize",
      "nbns.name",     "nbns.workgroup",     "smb.name",     "smb.os",        "smb.role",
      "snmp.sysDescr", "snmp.sysObjectID",   "snmp.sysName", "snmp.hrDeviceDescr", "snmp.printer",
      "snmp.oid",      "http.realm",         "telnet.banner", "ssh.banner",   "ftp.banner",
      "port",          "name",               "mdns.host",    "mdns.name",     "mdns.service",
      "wsd.type"};
  for (const char* f : kFields)
    if (field == f) return true;
  if (field.rfind("snmp.", 0) == 0) return IsNumericOid(field.substr(5));
  if (field.rfind("upnp.", 0) == 0) return IsElementName(field.substr(5));
  if (field.rfind("http.", 0) == 0) return IsElementName(field.substr(5));
  if (field.rfind("mdns.txt.", 0) == 0) return IsElementName(field.substr(9));
  if (field.rfind("wsd.", 0) == 0) return IsElementName(field.substr(4));
  return false;
}

bool GlobMatch(std::string_view pattern, std::string_view text) {
  // Iterative match with one remembered star: linear for the usual patterns,
  // never recursive on a device's text.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool ClassifyRules::Parse(const std::string& text, const std::string& source, std::vector<std::string>* errors) {
  rules_.clear();
  const size_t before = errors->size();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    ClassifyRule rule;
    if (LineParser(source, number, errors).Parse(t, &rule)) rules_.push_back(std::move(rule));
  }
  if (errors->size() == before && rules_.empty()) errors->push_back(source + ": no rule");
  return errors->size() == before;
}

bool ClassifyRules::Load(const std::string& path, std::vector<std::string>* errors) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    errors->push_back(path + ": cannot read the rules file");
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<size_t>(size) > kMaxRulesFileBytes) {
    errors->push_back(path + ": rules file larger than 1 MiB");
    return false;
  }
  in.seekg(0);
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), size);
  return Parse(text, path, errors);
}

}  // namespace vela
