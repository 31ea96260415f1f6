// The adapter record: one network adapter of this machine as the preparation
// page lists it, with its connection status text and IPv4 configuration.
#pragma once

#include <string>
#include <vector>

namespace vela {

struct AdapterRecord {
  std::string connectionName;  // interface name, e.g. "eth0"
  std::string deviceName;      // driver description; unique within one list
  std::string guid;             // "{" + interface name + "}"
  std::string ipAddress;       // first address (IPv4 when it has one)
  std::string subnetMask;      // dotted mask of that address
  std::string defaultGateway;  // first IPv4 default gateway through the link
  std::string status;           // one of the texts of AdapterStatusText, or empty
};

using AdapterList = std::vector<AdapterRecord>;

// Connection status values; their texts are those of AdapterStatusText.
enum AdapterConnectionStatus {
  kAdapterDisconnected = 0,
  kAdapterConnecting = 1,
  kAdapterConnected = 2,
  kAdapterDisconnecting = 3,
  kAdapterHardwareNotPresent = 4,
  kAdapterHardwareDisabled = 5,
  kAdapterHardwareMalfunction = 6,
  kAdapterMediaDisconnected = 7,
  kAdapterAuthenticating = 8,
  kAdapterAuthenticationSucceeded = 9,
  kAdapterAuthenticationFailed = 10,
  kAdapterInvalidAddress = 11,
  kAdapterCredentialsRequired = 12,
};

// The status text of a connection status value ("接続済み" for 2); an empty
// text for a value outside 0 to 12 (also for -1, "no value").
const char* AdapterStatusText(int value);

// "接続済み": only adapters with this status can be chosen for the survey.
extern const char* const kAdapterStatusConnected;
// "無効なアドレス(IPv6アドレス)": connected, but no usable IPv4 configuration.
extern const char* const kAdapterStatusInvalidAddress;

// True when the record may be chosen: connected with a full IPv4 configuration.
bool IsAdapterChoosable(const AdapterRecord& record);

// True when TEXT has exactly four parts separated by "." (the parts are not
// checked to be numbers).
bool IsFourPartDotted(const std::string& text);

// The link facts the status is derived from (sysfs of the interface).
struct AdapterLinkState {
  bool adminUp = false;     // IFF_UP
  std::string operstate;     // "up", "down", "dormant", "unknown", ...; empty when unreadable
  int carrier = -1;          // 1, 0, or -1 when unreadable
};

// Connection status value of a link: up → 2; administratively down → 0;
// up without carrier → 7; dormant → 8; not present → 4; testing → 1;
// unknown state with carrier (virtual links) → 2; -1 when nothing is known.
int AdapterStatusFromLink(const AdapterLinkState& link);

// Fills the address fields of a connected record and demotes its status to
// "無効なアドレス(IPv6アドレス)" when the address, mask or gateway is missing
// or not a four-part dotted text. Records that are not connected are left
// without addresses.
void ApplyAdapterAddresses(AdapterRecord& record, const std::string& address,
                           const std::string& mask, const std::string& gateway);

}  // namespace vela
