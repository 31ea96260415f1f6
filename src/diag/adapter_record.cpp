// Status texts of the adapter record, the link-state mapping and the address
// rule that decides whether a connected adapter can be chosen.
#include "diag/adapter_record.h"

#include <iterator>

namespace vela {

namespace {

const char* const kStatusTexts[] = {
    "切断",
    "接続中",
    "接続済み",
    "切断中",
    "ハードウェアが存在しない",
    "ハードウェアの障害",
    "ハードウェアの不良",
    "未接続",
    "認証中",
    "認証に成功",
    "認証に失敗",
    "無効なアドレス(IPv6アドレス)",
    "Credentials required",
};

// Address fields hold at most 64 characters (the record's fixed width).
constexpr size_t kAddressFieldChars = 64;

std::string Truncated(const std::string& text) {
  return text.size() > kAddressFieldChars ? text.substr(0, kAddressFieldChars) : text;
}

}  // namespace

const char* const kAdapterStatusConnected = kStatusTexts[kAdapterConnected];
const char* const kAdapterStatusInvalidAddress = kStatusTexts[kAdapterInvalidAddress];

const char* AdapterStatusText(int value) {
  if (value < 0 || value >= static_cast<int>(std::size(kStatusTexts))) return "";
  return kStatusTexts[value];
}

bool IsAdapterChoosable(const AdapterRecord& record) {
  return record.status == kAdapterStatusConnected;
}

bool IsFourPartDotted(const std::string& text) {
  if (text.empty()) return false;
  int dots = 0;
  for (char c : text) dots += c == '.';
  return dots == 3;
}

int AdapterStatusFromLink(const AdapterLinkState& link) {
  if (link.operstate.empty() && link.carrier < 0) return -1;
  if (!link.adminUp) return kAdapterDisconnected;
  const std::string& state = link.operstate;
  if (state == "up") return kAdapterConnected;
  if (state == "dormant") return kAdapterAuthenticating;
  if (state == "notpresent") return kAdapterHardwareNotPresent;
  if (state == "testing") return kAdapterConnecting;
  if (state == "down" || state == "lowerlayerdown") return kAdapterMediaDisconnected;
  // "unknown" (or unreadable): virtual links that do not track their state
  // report it; the carrier decides.
  return link.carrier == 1 ? kAdapterConnected : kAdapterMediaDisconnected;
}

void ApplyAdapterAddresses(AdapterRecord& record, const std::string& address,
                           const std::string& mask, const std::string& gateway) {
  if (record.status != kAdapterStatusConnected) return;
  record.ipAddress = Truncated(address);
  record.subnetMask = Truncated(mask);
  record.defaultGateway = Truncated(gateway);
  if (!IsFourPartDotted(record.ipAddress) || !IsFourPartDotted(record.subnetMask) ||
      !IsFourPartDotted(record.defaultGateway)) {
    record.status = kAdapterStatusInvalidAddress;
  }
}

}  // namespace vela
