// IsDeviceTypeKey: the survey's icon table keys (case-sensitive, as the survey
// looks them up).
#include "devserver/device_type_keys.h"

#include <set>

namespace vela {

bool IsDeviceTypeKey(const std::string& type) {
  static const std::set<std::string> kKeys = {
      "AudioVisuals", "AV", "AV_Projector", "AV_Player", "AV_Audio", "AV_AMP", "AV_DigitalCamera",
      "AV_VideoCamera", "COM_Cellular", "COM", "COM_CoaxModem", "COM_Switch", "AV_Recorder", "DVDRecorder",
      "Firewall", "AM_GameMachine", "Game", "HealthAppliance", "COM_IPphone", "IPPhone", "LIFE",
      "MobileAudioPlayer", "PC_NAS", "NAS", "PC_Notebook", "PC", "PC_MISC", "PC_DeskTop", "PC_PDA", "PDA",
      "COM_PLCModem", "AM_PortableGameMachine", "PC_Printer", "Printer", "COM_Facsimile", "COM_IGD", "Router",
      "LIFE_Gateway", "Server", "SNMP", "AV_STB", "STB", "AV_TV", "TV", "AM", "MISC", "unknown",
      "LIFE_WebCamera", "COM_WirelessModem", "WlanAccessPoint"};
  return kKeys.count(type) != 0;
}

}  // namespace vela
