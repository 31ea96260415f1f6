// Deployment settings: the keys shared with the service provider (text cipher in
// CTR mode for the stored mail password, CBC key and IV per device server type),
// the default archive password, the default device server base URL and an extra
// CA file for HTTPS. Each has a built-in default and can be replaced, without a
// new build, by a configuration file and by environment variables:
//
//   file: $VELA_DEPLOY_CONF, else program directory + "vela-deploy.conf"; lines
//         "key = value", "#" starts a comment line. Keys:
//           ctr_key          64 hex digits (AES-256 key)
//           ctr_counter      32 hex digits (initial counter block)
//           cbc_key_0, cbc_iv_0, cbc_key_1, cbc_iv_1, cbc_key_other, cbc_iv_other
//                            16 ASCII characters each
//           zip_password     4 decimal digits
//           device_server_url  base URL ending in "/"
//           ca_file          PEM file of extra trusted CAs for HTTPS
//   environment (wins over the file): VELA_CTR_KEY, VELA_CTR_COUNTER,
//         VELA_CBC_KEY_0, VELA_CBC_IV_0, VELA_CBC_KEY_1, VELA_CBC_IV_1,
//         VELA_CBC_KEY_OTHER, VELA_CBC_IV_OTHER, VELA_ZIP_PASSWORD,
//         VELA_DEVICE_SERVER_URL, VELA_CA_FILE.
// A value of the wrong form is ignored (the previous one stays) and reported by
// its key only; secret values are never written anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vela {

inline constexpr const char* kDeployConfEnv = "VELA_DEPLOY_CONF";
inline constexpr const char* kDeployConfFileName = "vela-deploy.conf";

struct CbcKeyPair {
  std::string key;  // 16 ASCII characters
  std::string iv;   // 16 ASCII characters
};

struct DeploymentSettings {
  std::array<uint8_t, 32> ctrKey{};
  std::array<uint8_t, 16> ctrCounter{};
  CbcKeyPair cbc[3];                   // server type 0, 1, any other
  std::string defaultArchivePassword;  // 4 decimal digits
  std::string defaultDeviceServerUrl;  // ends in "/"
  std::string caFile;                  // empty: the system's roots only
};

// The built-in defaults, then the configuration file, then the environment.
// Read afresh on each call (callers use it once per request).
DeploymentSettings LoadDeploymentSettings();

// The built-in defaults alone.
DeploymentSettings BuiltInDeploymentSettings();

// The key pair of a device server type: 0, 1, or the third pair for any other.
const CbcKeyPair& CbcKeysForServerType(const DeploymentSettings& settings, int type);

}  // namespace vela
