// The settings records that the settings file fills: mail information, device
// server, port list, caution lists, and the record that holds them all (the
// settings part of the survey state).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vela {

// Mail account and templates ("mailInfo").
struct MailSettings {
  std::string smtpServerAddress;
  int smtpServerPort = 0;
  bool ssl = false;                 // "on" in any case = true
  std::string userId;
  std::string password1;            // enciphered form (text cipher, CTR mode)
  std::string password2;            // plain password; wins over password1 when set
  std::string zippass;              // archive password; default archive password when empty in the file
  std::string sendFrom;
  std::vector<std::string> sendTo;  // every child of every "sendTo", in document order
  std::string subject;              // template ("%V" placeholder)
  std::string text;                 // body template ("%T", "%P", "%R" placeholders)
};

// Device server ("okapiServer").
struct DeviceServerSettings {
  std::string url;         // base URL; empty = built-in default base URL
  int type = 0;            // server type: selects the CBC key and IV
  std::string create;      // create path (kept, not used by the exchange)
  std::string assumption;  // assumption path (kept, not used by the exchange)
};

// One entry of the port list: what the settings file gives for one port check.
// The check's result fields (reachable, service name, datagram) belong to the
// port check and start at zero / empty there.
struct SettingsPortEntry {
  std::string protocol;  // element name as written ("TCP", "udp", ...)
  int port = 0;
  std::string host;
};

// One caution entry: a device type or device name and the remark to show for it.
struct CautionEntry {
  std::string name;
  std::string message;
};

// Everything the settings file fills. The wizard's survey state holds one.
struct SurveySettings {
  std::string version;                      // "version"
  bool log = false;                         // "log"
  std::string tracertTarget;                // "tracert"/"target", last one wins
  MailSettings mail;                        // "mailInfo"
  DeviceServerSettings deviceServer;        // "okapiServer"
  std::string downloadUrl;                  // "downloadUrl"
  std::vector<SettingsPortEntry> portList;  // "portList"
  std::vector<CautionEntry> cautionTypes;   // "cautionList"/"deviceTypes"
  std::vector<CautionEntry> cautionNames;   // "cautionList"/"deviceNames"
};

// Section flags of ParseSettingsFile; 0 selects all sections.
enum SettingsSection : uint32_t {
  kSettingsAll = 0,
  kSettingsVersion = 1,
  kSettingsMailInfo = 2,
  kSettingsDeviceServer = 4,
  kSettingsDownloadUrl = 8,
  kSettingsPortList = 16,
  kSettingsCautionTypes = 32,
  kSettingsCautionNames = 64,
  kSettingsLog = 128,
  kSettingsTracert = 256,
};

}  // namespace vela
