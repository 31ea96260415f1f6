// The device name hidden in an SNMP system description that the agent sent as
// octets: Net-SNMP prints it "Hex-STRING: 4B 4C 32 ...", and the name is the
// text of those bytes up to the first comma.
#pragma once

#include <string>

namespace vela {

// True when VALUE holds "Hex-STRING:"; *NAME is then the decoded bytes (at most
// 512) before the first ",", as they are (the caller makes them a record text).
bool DecodeHexStringName(const std::string& value, std::string* name);

}  // namespace vela
