// The kept survey's results file, finding the newest kept survey, and its
// removal once it has been sent.
//
// "results.kept": the line "vela-kept-survey 1", then one field after the
// other, each a line "KEY LENGTH" and LENGTH bytes followed by a line end, so
// that texts of any bytes (the route output's CR LF) come back as they were.
#include "app/kept_survey.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace vela {
namespace {

constexpr char kHeader[] = "vela-kept-survey 1\n";
// A results file beyond this is not one of ours (a large household's
// detection text is well below it).
constexpr size_t kMaxResultsBytes = 16u * 1024 * 1024;

struct Field {
  const char* key;
  std::string SurveyReportInputs::*text;  // null: a number (the run flags)
  unsigned SurveyReportInputs::*flags;
};
constexpr Field kFields[] = {
    {"customer", &SurveyReportInputs::customerName, nullptr},
    {"licence", &SurveyReportInputs::licenceNumber, nullptr},
    {"route", &SurveyReportInputs::routeCheckText, nullptr},
    {"ports", &SurveyReportInputs::portCheckText, nullptr},
    {"detection", &SurveyReportInputs::detectionText, nullptr},
    {"executed", nullptr, &SurveyReportInputs::executed},
    {"succeeded", nullptr, &SurveyReportInputs::succeeded},
};
// Every SurveyStep bit.
constexpr unsigned kAllSteps = kStepRouteCheck | kStepPortCheck | kStepDetection;

// Decimal digits only, at most 9 of them.
bool ParseCount(const std::string& text, size_t* out) {
  if (text.empty() || text.size() > 9) return false;
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  *out = value;
  return true;
}

// "survey-YYYYMMDD-HHMMSS" with an optional "-N": the stamp and N (1 without).
bool ParseKeptName(const std::string& name, std::string* stamp, size_t* serial) {
  static constexpr char kPrefix[] = "survey-";
  const size_t prefix = sizeof kPrefix - 1;
  if (name.size() < prefix + 15 || name.compare(0, prefix, kPrefix) != 0) return false;
  const std::string s = name.substr(prefix, 15);
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == 8 ? s[i] != '-' : (s[i] < '0' || s[i] > '9')) return false;
  }
  *stamp = s;
  *serial = 1;
  const std::string rest = name.substr(prefix + 15);
  if (rest.empty()) return true;
  return rest[0] == '-' && rest.size() <= 4 && ParseCount(rest.substr(1), serial);
}

std::string BaseName(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// FOLDER is a real folder (not a link) of this user.
bool IsOwnFolder(const std::string& folder, std::string* error) {
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) {
    *error = folder + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    *error = folder + ": not a folder of this user";
    return false;
  }
  return true;
}

// The whole of PATH, a regular file of at most LIMIT bytes, never through a link.
bool ReadSmallFile(const std::string& path, size_t limit, std::string* out, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= limit;
  if (!ok) *error = path + ": not a results file";
  std::string bytes;
  char buffer[65536];
  while (ok) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = path + ": " + std::strerror(errno);
      ok = false;
    } else if (n == 0) {
      break;
    } else if (bytes.size() + static_cast<size_t>(n) > limit) {
      *error = path + ": too large";
      ok = false;
    } else {
      bytes.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  if (ok) *out = std::move(bytes);
  return ok;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string KeptResultsText(const SurveyReportInputs& in) {
  std::string out = kHeader;
  for (const Field& f : kFields) {
    const std::string value = f.text != nullptr ? in.*f.text : std::to_string(in.*f.flags);
    out += std::string(f.key) + " " + std::to_string(value.size()) + "\n" + value + "\n";
  }
  return out;
}

bool ParseKeptResults(const std::string& text, SurveyReportInputs* in, std::string* error) {
  const size_t header = sizeof kHeader - 1;
  if (text.compare(0, header, kHeader) != 0) {
    *error = "not a kept survey of this version";
    return false;
  }
  SurveyReportInputs read;
  std::set<std::string> seen;
  size_t at = header;
  while (at < text.size()) {
    const size_t eol = text.find('\n', at);
    const size_t space = text.find(' ', at);
    size_t length = 0;
    if (eol == std::string::npos || space == std::string::npos || space > eol ||
        !ParseCount(text.substr(space + 1, eol - space - 1), &length)) {
      *error = "a field's line is broken";
      return false;
    }
    const std::string key = text.substr(at, space - at);
    at = eol + 1;
    if (length >= text.size() - at || text[at + length] != '\n') {
      *error = "the field \"" + key.substr(0, 32) + "\" is cut short";
      return false;
    }
    const std::string value = text.substr(at, length);
    at += length + 1;
    const Field* field = nullptr;
    for (const Field& f : kFields)
      if (key == f.key) field = &f;
    if (field == nullptr || !seen.insert(key).second) {
      *error = "unknown or repeated field \"" + key.substr(0, 32) + "\"";
      return false;
    }
    if (field->text != nullptr) {
      read.*field->text = value;
      continue;
    }
    size_t flags = 0;
    if (!ParseCount(value, &flags) || (flags & ~static_cast<size_t>(kAllSteps)) != 0) {
      *error = "the field \"" + key + "\" is not a set of steps";
      return false;
    }
    read.*field->flags = static_cast<unsigned>(flags);
  }
  for (const Field& f : kFields) {
    if (f.text != nullptr) {
      in->*f.text = read.*f.text;
    } else {
      in->*f.flags = read.*f.flags;
    }
  }
  return true;
}

bool ReadKeptSurvey(const std::string& folder, SurveyReportInputs* in, std::string* report, std::string* archive,
                    std::string* error) {
  std::string stamp;
  size_t serial = 0;
  if (!ParseKeptName(BaseName(folder), &stamp, &serial)) {
    *error = folder + ": not a kept survey (its name is survey-YYYYMMDD-HHMMSS)";
    return false;
  }
  if (!IsOwnFolder(folder, error)) return false;
  std::string text;
  if (!ReadSmallFile(folder + "/" + kKeptResultsName, kMaxResultsBytes, &text, error)) return false;
  std::string why;
  if (!ParseKeptResults(text, in, &why)) {
    *error = folder + "/" + kKeptResultsName + ": " + why;
    return false;
  }
  const std::string report_path = folder + "/" + kKeptReportName;
  const std::string archive_path = folder + "/" + kKeptArchiveName;
  *report = IsFile(report_path) ? report_path : std::string();
  *archive = IsFile(archive_path) ? archive_path : std::string();
  return true;
}

std::string NewestKeptSurvey(const std::string& state_folder) {
  DIR* dir = opendir(state_folder.c_str());
  if (dir == nullptr) return "";
  std::string newest, newest_stamp;
  size_t newest_serial = 0;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    std::string stamp;
    size_t serial = 0;
    if (!ParseKeptName(name, &stamp, &serial)) continue;
    const std::string path = state_folder + "/" + name;
    std::string ignored;
    if (!IsOwnFolder(path, &ignored) || !IsFile(path + "/" + kKeptResultsName)) continue;
    if (newest.empty() || stamp > newest_stamp || (stamp == newest_stamp && serial > newest_serial)) {
      newest = path;
      newest_stamp = stamp;
      newest_serial = serial;
    }
  }
  closedir(dir);
  return newest;
}

bool RemoveKeptSurvey(const std::string& folder, std::string* error) {
  std::string stamp;
  size_t serial = 0;
  if (!ParseKeptName(BaseName(folder), &stamp, &serial)) {
    *error = folder + ": not a kept survey";
    return false;
  }
  if (!IsOwnFolder(folder, error)) return false;
  // Only what a kept survey holds; anything else keeps the folder.
  for (const char* name : {kKeptReportName, kKeptArchiveName, kKeptResultsName, "survey.txt"}) {
    const std::string path = folder + "/" + name;
    if (IsFile(path) && unlink(path.c_str()) != 0) {
      *error = path + ": " + std::strerror(errno);
      return false;
    }
  }
  if (rmdir(folder.c_str()) != 0) {
    *error = folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace vela
