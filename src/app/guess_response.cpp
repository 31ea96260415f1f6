// ApplyGuessResponse: the device server's XML answer (tinyxml2: no DTD, no
// entity expansion beyond the predefined ones, bounded depth) merged per MAC.
#include "app/guess_response.h"

#include <strings.h>
#include <tinyxml2.h>

#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/device_platform.h"
#include "app/device_text.h"
#include "server/server_trace.h"

namespace vela {
namespace {

using tinyxml2::XMLElement;

const char* const kFn = "ApplyGuessResponse";
// An answer larger than this is not read (a household answers in kilobytes).
constexpr size_t kMaxResponseBytes = 16u * 1024u * 1024u;

bool Is(const XMLElement* e, const char* name) { return strcmp(e->Name(), name) == 0; }
bool IsNoCase(const XMLElement* e, const char* name) { return strcasecmp(e->Name(), name) == 0; }
bool StartsNoCase(const XMLElement* e, const char* prefix) {
  return strncasecmp(e->Name(), prefix, strlen(prefix)) == 0;
}

// What one "device" element says; a field is set when its element had text.
struct Guess {
  std::optional<std::string> mac, ip, name, platform, type, maker, modelName, modelNumber;
};

void Take(std::optional<std::string>& field, const XMLElement* e) {
  if (const char* t = e->GetText()) field = DeviceRecordText(t);
}

void ReadAssumptions(const XMLElement* e, Guess* g) {
  const XMLElement* a = e->FirstChildElement();
  if (a == nullptr || !Is(a, "assumption")) return;
  for (const XMLElement* c = a->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (IsNoCase(c, "device-type")) Take(g->type, c);
    else if (IsNoCase(c, "maker-name")) Take(g->maker, c);
    else if (IsNoCase(c, "model-name")) Take(g->modelName, c);
    else if (IsNoCase(c, "model-number")) Take(g->modelNumber, c);
  }
}

Guess ReadDevice(const XMLElement* device) {
  Guess g;
  for (const XMLElement* c = device->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (StartsNoCase(c, "mac")) Take(g.mac, c);
    else if (StartsNoCase(c, "ip")) Take(g.ip, c);
    else if (StartsNoCase(c, "name")) Take(g.name, c);
    else if (StartsNoCase(c, "platform")) Take(g.platform, c);
    else if (StartsNoCase(c, "assumptions")) ReadAssumptions(c, &g);
  }
  if (g.mac) {
    for (char& ch : *g.mac)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return g;
}

// The type G gives a record that has none yet; empty when it gives none.
std::string GuessedTypeOf(const Guess& g) {
  if (!g.type || g.type->empty() || *g.type == "unknown") return std::string();
  return *g.type == "PC" && g.platform ? DeviceRecordText("PC(" + *g.platform + ")") : *g.type;
}

void Merge(const Guess& g, DeviceRecord& r) {
  if (g.ip) r.ip = *g.ip;
  if (g.name && !g.name->empty() && *g.name != "unknown" && r.name == kDeviceUnknown) r.name = *g.name;
  if (g.platform) {
    // A later answer (more evidence) refines the platform, never loses its
    // version; a PC typed by an earlier answer follows it.
    const std::string before = r.platform;
    r.platform = MergedPlatform(r.platform, *g.platform);
    if (r.platform != before && r.type == DeviceRecordText("PC(" + before + ")")) {
      r.type = DeviceRecordText("PC(" + r.platform + ")");
    }
  }
  const std::string type = GuessedTypeOf(g);
  if (!type.empty() && r.type == kDeviceUnknown) r.type = type;
  if (g.maker) r.maker = *g.maker;
  if (g.modelName) r.modelName = *g.modelName;
  if (g.modelNumber) r.modelNumber = *g.modelNumber;
}

// Parses RESPONSE into DOC and gives its root: null when it is too large or
// not XML (*NOROOT false) or has no root element (*NOROOT true).
// FN names the log lines.
const XMLElement* ParseAnswer(const char* fn, const std::string& response, tinyxml2::XMLDocument& doc,
                              bool* noRoot) {
  *noRoot = false;
  if (response.size() > kMaxResponseBytes) {
    ServerTrace(fn, "answer of %zu bytes not read", response.size());
    return nullptr;
  }
  if (doc.Parse(response.data(), response.size()) != tinyxml2::XML_SUCCESS) {
    if (!response.empty()) ServerTrace(fn, "answer is not XML: %s", doc.ErrorStr());
    return nullptr;
  }
  const XMLElement* root = doc.RootElement();
  if (root == nullptr) {
    ServerTrace(fn, "answer has no root element");
    *noRoot = true;
  }
  return root;
}

// Calls FN with every "device" of ROOT's "devices" that names a MAC, in document order.
template <typename Fn>
void EachGuess(const XMLElement* root, Fn&& fn) {
  for (const XMLElement* list = root->FirstChildElement("devices"); list;
       list = list->NextSiblingElement("devices")) {
    for (const XMLElement* device = list->FirstChildElement("device"); device;
         device = device->NextSiblingElement("device")) {
      const Guess g = ReadDevice(device);
      if (g.mac && !g.mac->empty()) fn(g);
    }
  }
}

}  // namespace

int ApplyGuessResponse(const std::string& response, DeviceRecordList& records) {
  tinyxml2::XMLDocument doc;
  bool noRoot = false;
  const XMLElement* root = ParseAnswer(kFn, response, doc, &noRoot);
  if (root == nullptr) return noRoot ? -1 : 0;
  // Records by MAC, built once: the answer may name many devices.
  std::unordered_map<std::string, std::vector<size_t>> byMac;
  for (size_t i = 0; i < records.size(); ++i)
    if (!records[i].mac.empty()) byMac[records[i].mac].push_back(i);

  EachGuess(root, [&](const Guess& g) {
    const auto it = byMac.find(*g.mac);
    if (it == byMac.end()) return;
    for (size_t i : it->second) Merge(g, records[i]);
  });
  return 0;
}

std::vector<GuessedType> ReadGuessedTypes(const std::string& response) {
  std::vector<GuessedType> types;
  tinyxml2::XMLDocument doc;
  bool noRoot = false;
  const XMLElement* root = ParseAnswer("ReadGuessedTypes", response, doc, &noRoot);
  if (root == nullptr) return types;
  EachGuess(root, [&](const Guess& g) {
    std::string type = GuessedTypeOf(g);
    if (!type.empty()) types.push_back({*g.mac, std::move(type)});
  });
  return types;
}

}  // namespace vela
