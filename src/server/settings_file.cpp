// Settings file parser on tinyxml2. Names compare exactly except "portList", its
// "TCP"/"UDP" children and their "Port"/"Host" children, which ignore case. Faults
// are remembered and reading goes on; only a text-less "version" or "downloadUrl"
// stops at once.
#include "server/settings_file.h"

#include <strings.h>
#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "server/deployment_settings.h"
#include "server/server_trace.h"

namespace vela {

namespace {

using tinyxml2::XMLElement;

const char* const kFn = "ParseSettingsFile";

bool Is(const XMLElement* e, const char* name) { return strcmp(e->Name(), name) == 0; }
bool IsNoCase(const XMLElement* e, const char* name) { return strcasecmp(e->Name(), name) == 0; }

// The element's text, or null when it has none.
const char* TextOf(const XMLElement* e) { return e->GetText(); }

class SettingsReader {
 public:
  SettingsReader(uint32_t sections, SurveySettings* s) : sections_(sections), s_(s) {}

  // False when reading must stop at once.
  bool Child(const XMLElement* e) {
    if (Wants(kSettingsVersion) && Is(e, "version")) {
      const char* t = TextOf(e);
      if (t == nullptr) return Stop("\"version\" has no text");
      s_->version = t;
    }
    if (Wants(kSettingsLog) && Is(e, "log")) {
      if (const char* t = TextOf(e)) s_->log = strcasecmp(t, "on") == 0;
    }
    if (Wants(kSettingsTracert) && Is(e, "tracert")) Tracert(e);
    if (Wants(kSettingsMailInfo) && Is(e, "mailInfo")) MailInfo(e);
    if (Wants(kSettingsDeviceServer) && Is(e, "okapiServer")) DeviceServer(e);
    if (Wants(kSettingsDownloadUrl) && Is(e, "downloadUrl")) {
      const char* t = TextOf(e);
      if (t == nullptr) return Stop("\"downloadUrl\" has no text");
      s_->downloadUrl = t;
    }
    if (Wants(kSettingsPortList) && IsNoCase(e, "portList")) PortList(e);
    if (Wants(kSettingsCautionTypes) && Is(e, "cautionList")) Caution(e, "deviceTypes", &s_->cautionTypes);
    if (Wants(kSettingsCautionNames) && Is(e, "cautionList")) Caution(e, "deviceNames", &s_->cautionNames);
    return true;
  }

  bool faulted() const { return faulted_; }

 private:
  bool Wants(uint32_t flag) const { return sections_ == 0 || (sections_ & flag) != 0; }

  bool Stop(const char* why) {
    ServerTrace(kFn, "%s", why);
    return false;
  }

  void Fault(const char* parent, const char* child, const char* why) {
    ServerTrace(kFn, "\"%s\"/\"%s\": %s", parent, child, why);
    faulted_ = true;
  }

  void Tracert(const XMLElement* e) {
    for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
      if (!Is(c, "target")) continue;
      const char* t = TextOf(c);
      if (t == nullptr)
        Fault("tracert", "target", "no text");
      else
        s_->tracertTarget = t;
    }
  }

  void MailInfo(const XMLElement* e) {
    MailSettings& m = s_->mail;
    static const char* const kRequired[] = {"smtpServerAddress", "smtpServerPort", "ssl", "userId",
                                            "sendFrom", "subject", "text"};
    for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
      const char* t = TextOf(c);
      bool isPassword = Is(c, "password1") || Is(c, "password2") || Is(c, "zippass");
      if (isPassword && t == nullptr) {
        // An empty password ends this element without a fault; what follows is not read.
        if (Is(c, "password1")) m.password1.clear();
        if (Is(c, "password2")) m.password2.clear();
        if (Is(c, "zippass")) m.zippass = LoadDeploymentSettings().defaultArchivePassword;
        return;
      }
      if (isPassword) {
        if (Is(c, "password1")) m.password1 = t;
        if (Is(c, "password2")) m.password2 = t;
        if (Is(c, "zippass")) m.zippass = t;
        continue;
      }
      if (Is(c, "sendTo")) {
        SendTo(c);
        continue;
      }
      for (const char* name : kRequired) {
        if (!Is(c, name)) continue;
        if (t == nullptr) {
          Fault("mailInfo", name, "no text; rest of the element skipped");
          return;
        }
        if (Is(c, "smtpServerAddress")) m.smtpServerAddress = t;
        if (Is(c, "smtpServerPort")) m.smtpServerPort = SettingsDecimal(t);
        if (Is(c, "ssl")) m.ssl = strcasecmp(t, "on") == 0;
        if (Is(c, "userId")) m.userId = t;
        if (Is(c, "sendFrom")) m.sendFrom = t;
        if (Is(c, "subject")) m.subject = t;
        if (Is(c, "text")) m.text = t;
      }
    }
  }

  void SendTo(const XMLElement* e) {
    for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
      const char* t = TextOf(c);
      if (t == nullptr) {
        Fault("sendTo", c->Name(), "no text; rest of the element skipped");
        return;
      }
      s_->mail.sendTo.emplace_back(t);
    }
  }

  void DeviceServer(const XMLElement* e) {
    DeviceServerSettings& d = s_->deviceServer;
    for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
      bool known = Is(c, "url") || Is(c, "type") || Is(c, "create") || Is(c, "assumption");
      if (!known) continue;
      const char* t = TextOf(c);
      if (t == nullptr) {
        Fault("okapiServer", c->Name(), "no text; rest of the element skipped");
        return;
      }
      if (Is(c, "url")) d.url = t;
      if (Is(c, "type")) d.type = SettingsDecimal(t);
      if (Is(c, "create")) d.create = t;
      if (Is(c, "assumption")) d.assumption = t;
    }
  }

  void PortList(const XMLElement* e) {
    for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
      if (!IsNoCase(c, "TCP") && !IsNoCase(c, "UDP")) {
        Fault("portList", c->Name(), "neither TCP nor UDP; rest of the element skipped");
        return;
      }
      SettingsPortEntry entry;
      entry.protocol = c->Name();
      bool complete = true;
      for (const XMLElement* f = c->FirstChildElement(); f; f = f->NextSiblingElement()) {
        bool isPort = IsNoCase(f, "Port"), isHost = IsNoCase(f, "Host");
        if (!isPort && !isHost) continue;
        const char* t = TextOf(f);
        if (t == nullptr) {
          Fault(c->Name(), f->Name(), "no text; entry dropped");
          complete = false;
          break;
        }
        if (isPort) entry.port = SettingsDecimal(t);
        if (isHost) entry.host = t;
      }
      if (complete) s_->portList.push_back(std::move(entry));
    }
  }

  void Caution(const XMLElement* e, const char* group, std::vector<CautionEntry>* list) {
    for (const XMLElement* g = e->FirstChildElement(group); g; g = g->NextSiblingElement(group)) {
      for (const XMLElement* entry = g->FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
        const XMLElement* name = entry->FirstChildElement("name");
        const XMLElement* message = entry->FirstChildElement("message");
        const char* n = name ? TextOf(name) : nullptr;
        const char* m = message ? TextOf(message) : nullptr;
        if (n == nullptr || m == nullptr) {
          Fault(group, entry->Name(), name && message ? "\"name\" or \"message\" has no text"
                                                      : "\"name\" or \"message\" missing");
          continue;
        }
        list->push_back({n, m});
      }
    }
  }

  uint32_t sections_;
  SurveySettings* s_;
  bool faulted_ = false;
};

}  // namespace

int SettingsDecimal(const char* text) {
  if (text == nullptr) return 0;
  errno = 0;
  long long v = strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

bool ParseSettingsFile(const std::string& path, uint32_t sections, SurveySettings* settings) {
  if (settings == nullptr) return false;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) {
    ServerTrace(kFn, "cannot open %s", path.c_str());
    return false;
  }
  struct stat st {};
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > kMaxSettingsFileBytes) {
    ServerTrace(kFn, "%s is not a regular file of at most %llu bytes", path.c_str(),
                static_cast<unsigned long long>(kMaxSettingsFileBytes));
    fclose(file);
    return false;
  }
  tinyxml2::XMLDocument doc;
  tinyxml2::XMLError err = doc.LoadFile(file);
  fclose(file);
  if (err != tinyxml2::XML_SUCCESS) {
    ServerTrace(kFn, "%s: %s", path.c_str(), doc.ErrorStr());
    return false;
  }
  const XMLElement* root = doc.RootElement();
  if (root == nullptr) {
    ServerTrace(kFn, "%s has no root element", path.c_str());
    return false;
  }
  SettingsReader reader(sections, settings);
  for (const XMLElement* c = root->FirstChildElement(); c; c = c->NextSiblingElement())
    if (!reader.Child(c)) return false;
  return !reader.faulted();
}

}  // namespace vela
