// Settings loading at start-up: local file, download of the current copy with the
// local file as the fallback, parse, version check.
#include "server/settings_loader.h"

#include <sys/stat.h>
#include <tinyxml2.h>

#include <cstring>

#include "server/app_constants.h"
#include "server/server_trace.h"
#include "server/settings_file.h"
#include "server/http_request.h"

namespace vela {

namespace {

const char* const kFn = "LoadSurveySettings";

enum class UrlLookup { kFound, kAbsent, kEmpty, kUnreadable };

// The text of the first root child named exactly "downloadUrl" of the local file.
UrlLookup ReadDownloadUrl(const std::string& path, std::string* url) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return UrlLookup::kUnreadable;
  struct stat st {};
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > kMaxSettingsFileBytes) {
    fclose(file);
    return UrlLookup::kUnreadable;
  }
  tinyxml2::XMLDocument doc;
  doc.LoadFile(file);
  fclose(file);
  const tinyxml2::XMLElement* root = doc.Error() ? nullptr : doc.RootElement();
  if (root == nullptr) return UrlLookup::kAbsent;
  for (const tinyxml2::XMLElement* c = root->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (strcmp(c->Name(), "downloadUrl") != 0) continue;
    const char* text = c->GetText();
    if (text == nullptr) return UrlLookup::kEmpty;
    *url = text;
    return UrlLookup::kFound;
  }
  return UrlLookup::kAbsent;
}

}  // namespace

bool IsSupportedSettingsVersion(const std::string& version) {
  std::string first = version.substr(0, version.find('.'));
  return SettingsDecimal(first.c_str()) == 1;
}

bool LoadSurveySettings(SurveySettings* settings) {
  if (settings == nullptr) return false;
  const std::string programDir = ProgramDirectory();
  if (programDir.empty()) {
    ServerTrace(DiagLevel::kError, kFn, "program directory unknown");
    return false;
  }
  const std::string localPath = programDir + kSettingsFileName;
  struct stat st {};
  if (stat(localPath.c_str(), &st) != 0) {
    ServerTrace(DiagLevel::kError, kFn, "%s does not exist", localPath.c_str());
    return false;
  }

  std::string downloadUrl;
  std::string parsePath;
  switch (ReadDownloadUrl(localPath, &downloadUrl)) {
    case UrlLookup::kUnreadable:
      ServerTrace(DiagLevel::kError, kFn, "cannot read %s", localPath.c_str());
      return false;
    case UrlLookup::kEmpty:
      ServerTrace(DiagLevel::kError, kFn, "\"downloadUrl\" has no text");
      return false;
    case UrlLookup::kAbsent:
      ServerTrace(kFn, "no \"downloadUrl\" in %s", localPath.c_str());
      break;  // nothing to download and nothing to parse: fails below
    case UrlLookup::kFound: {
      PropertyMap params;
      params.Set("url", downloadUrl + kSettingsFileName);
      params.Set("timeout", int64_t{10});
      params.Set("noSave", false);
      params.Set("fileName", kSettingsFileName);
      params.Set("maxSize", static_cast<int64_t>(kMaxSettingsFileBytes));
      PropertyMap result = HttpRequest::Perform(params);
      if (result.GetInt64("ErrorNumber", -1) == 0) {
        parsePath = result.GetText("value");
      } else {
        ServerTrace(kFn, "download failed (%lld \"%s\"); using the local file",
                    static_cast<long long>(result.GetInt64("ErrorNumber", -1)), result.GetText("Msg").c_str());
        parsePath = localPath;
      }
      break;
    }
  }
  if (parsePath.empty() || !ParseSettingsFile(parsePath, kSettingsAll, settings)) {
    ServerTrace(DiagLevel::kError, kFn, "no complete settings file");
    return false;
  }
  if (!IsSupportedSettingsVersion(settings->version)) {
    ServerTrace(DiagLevel::kError, kFn, "settings version \"%s\" is not supported", settings->version.c_str());
    return false;
  }
  return true;
}

}  // namespace vela
