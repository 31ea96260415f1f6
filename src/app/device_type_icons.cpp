// The device type icon table and the caution lists' lookup.
#include "app/device_type_icons.h"

#include <algorithm>
#include <map>

namespace vela {
namespace {

const std::map<std::string, int>& IconTable() {
  static const std::map<std::string, int> table = [] {
    static const struct {
      int index;
      std::vector<const char*> keys;
    } kGroups[] = {
        {0, {"AudioVisuals"}},
        {1, {"AV", "AV_Projector", "AV_Player", "AV_Audio", "AV_AMP"}},
        {2, {"AV_DigitalCamera", "AV_VideoCamera"}},
        {3, {"COM_Cellular"}},
        {4, {"COM", "COM_CoaxModem", "COM_Switch"}},
        {7, {"AV_Recorder", "DVDRecorder"}},
        {8, {"Firewall"}},
        {9, {"AM_GameMachine", "Game"}},
        {10, {"HealthAppliance"}},
        {11, {"COM_IPphone", "IPPhone"}},
        {12, {"LIFE"}},
        {14, {"MobileAudioPlayer"}},
        {15, {"PC_NAS", "NAS"}},
        {16, {"PC_Notebook"}},
        {17, {"PC", "PC_MISC"}},
        {18, {"PC_DeskTop"}},
        {20, {"PC_PDA", "PDA"}},
        {22, {"COM_PLCModem"}},
        {23, {"AM_PortableGameMachine"}},
        {24, {"PC_Printer", "Printer", "COM_Facsimile"}},
        {25, {"COM_IGD", "Router", "LIFE_Gateway"}},
        {26, {"Server"}},
        {27, {"SNMP"}},
        {29, {"AV_STB", "STB"}},
        {30, {"AV_TV", "TV"}},
        {31, {"AM", "MISC", "unknown"}},
        {32, {"LIFE_WebCamera"}},
        {43, {"COM_WirelessModem", "WlanAccessPoint"}},
    };
    std::map<std::string, int> m;
    for (const auto& g : kGroups)
      for (const char* key : g.keys) m.emplace(key, g.index);
    return m;
  }();
  return table;
}

std::string AsciiLower(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

int DeviceTypeIcon(const std::string& type) {
  const auto& table = IconTable();
  const auto it = table.find(type);
  if (it != table.end()) return it->second;
  if (type.find("PC(") != std::string::npos) return kIconPcPlatform;
  return kIconOther;
}

const std::vector<int>& DeviceTypeIconIndexes() {
  static const std::vector<int> indexes = [] {
    std::vector<int> v;
    for (const auto& [key, index] : IconTable()) v.push_back(index);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }();
  return indexes;
}

bool LookupCaution(const std::string& key, const std::vector<CautionEntry>* list, std::string* message) {
  if (list == nullptr) return false;
  const std::string wanted = AsciiLower(key);
  for (const CautionEntry& entry : *list) {
    if (AsciiLower(entry.name) != wanted) continue;
    if (message != nullptr) *message = entry.message;
    return true;
  }
  return false;
}

}  // namespace vela
