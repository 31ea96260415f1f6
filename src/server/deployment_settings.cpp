// Built-in defaults of the deployment settings and their replacement from the
// configuration file and the environment.
#include "server/deployment_settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "server/app_constants.h"
#include "server/server_trace.h"

namespace vela {

namespace {

// Built-in defaults; every installation may replace them (see the header).
constexpr uint8_t kBuiltInCtrKey[32] = {
    0x3c, 0x91, 0x5e, 0x07, 0xa2, 0x48, 0xd6, 0x1f, 0x84, 0x2b, 0xc9, 0x70, 0x15, 0xee, 0x63, 0xb8,
    0x0d, 0x57, 0xfa, 0x29, 0x9e, 0x41, 0xc3, 0x86, 0x6a, 0xd0, 0x33, 0x7c, 0xe5, 0x18, 0xab, 0x52};
constexpr uint8_t kBuiltInCtrCounter[16] = {0xa7, 0x1e, 0x64, 0xd9, 0x30, 0x8b, 0xf2, 0x45,
                                            0x5c, 0x0e, 0xb1, 0x97, 0x28, 0x7d, 0xc6, 0x03};
constexpr const char* kBuiltInCbcKeys[3][2] = {
    {"Qr7vLm2xKp9wTn4z", "h3JcY8sWf1BdGq6e"},
    {"Zt5kNw8aRb3yVm1c", "u9PxE2gLo7HsDj4q"},
    {"Fc6dXs1hMv4nQe8r", "k2TzA7wBy5NgLp3j"},
};
constexpr const char* kBuiltInArchivePassword = "4721";
constexpr const char* kBuiltInDeviceServerUrl = "https://okapi-test.vela.example/okapi/";

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

template <size_t N>
bool ParseHex(const std::string& text, std::array<uint8_t, N>* out) {
  if (text.size() != 2 * N) return false;
  std::array<uint8_t, N> bytes{};
  for (size_t i = 0; i < N; ++i) {
    int v = 0;
    for (size_t k = 0; k < 2; ++k) {
      char c = text[2 * i + k];
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
              : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
              : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                          : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    bytes[i] = static_cast<uint8_t>(v);
  }
  *out = bytes;
  return true;
}

bool IsAsciiKey(const std::string& text) {
  if (text.size() != 16) return false;
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

bool IsFourDigits(const std::string& text) {
  if (text.size() != 4) return false;
  for (unsigned char c : text)
    if (!std::isdigit(c)) return false;
  return true;
}

// Applies one key; false when the key is unknown or the value has the wrong form.
bool Apply(DeploymentSettings* s, const std::string& key, const std::string& value) {
  static const char* const kCbcNames[3] = {"0", "1", "other"};
  if (key == "ctr_key") return ParseHex(value, &s->ctrKey);
  if (key == "ctr_counter") return ParseHex(value, &s->ctrCounter);
  for (int i = 0; i < 3; ++i) {
    if (key == std::string("cbc_key_") + kCbcNames[i]) {
      if (!IsAsciiKey(value)) return false;
      s->cbc[i].key = value;
      return true;
    }
    if (key == std::string("cbc_iv_") + kCbcNames[i]) {
      if (!IsAsciiKey(value)) return false;
      s->cbc[i].iv = value;
      return true;
    }
  }
  if (key == "zip_password") {
    if (!IsFourDigits(value)) return false;
    s->defaultArchivePassword = value;
    return true;
  }
  if (key == "device_server_url") {
    if (value.empty()) return false;
    s->defaultDeviceServerUrl = value;
    return true;
  }
  if (key == "ca_file") {
    s->caFile = value;
    return true;
  }
  return false;
}

void ApplyFile(DeploymentSettings* s, const std::string& path, bool mustExist) {
  std::ifstream in(path);
  if (!in) {
    if (mustExist) ServerTrace("LoadDeploymentSettings", "cannot read %s", path.c_str());
    return;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    size_t eq = t.find('=');
    std::string key = eq == std::string::npos ? t : Trim(t.substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : Trim(t.substr(eq + 1));
    // A line without "=" is not echoed: it may be a key or a password on its own.
    if (eq == std::string::npos)
      ServerTrace("LoadDeploymentSettings", "%s:%d: ignored line without \"=\"", path.c_str(), number);
    else if (!Apply(s, key, value))
      ServerTrace("LoadDeploymentSettings", "%s:%d: ignored setting \"%s\"", path.c_str(), number,
                  key.c_str());
  }
}

void ApplyEnvironment(DeploymentSettings* s) {
  static const struct {
    const char* env;
    const char* key;
  } kVars[] = {
      {"VELA_CTR_KEY", "ctr_key"},         {"VELA_CTR_COUNTER", "ctr_counter"},
      {"VELA_CBC_KEY_0", "cbc_key_0"},     {"VELA_CBC_IV_0", "cbc_iv_0"},
      {"VELA_CBC_KEY_1", "cbc_key_1"},     {"VELA_CBC_IV_1", "cbc_iv_1"},
      {"VELA_CBC_KEY_OTHER", "cbc_key_other"}, {"VELA_CBC_IV_OTHER", "cbc_iv_other"},
      {"VELA_ZIP_PASSWORD", "zip_password"},   {"VELA_DEVICE_SERVER_URL", "device_server_url"},
      {"VELA_CA_FILE", "ca_file"},
  };
  for (const auto& v : kVars) {
    const char* value = std::getenv(v.env);
    if (value == nullptr) continue;
    if (!Apply(s, v.key, value))
      ServerTrace("LoadDeploymentSettings", "ignored environment variable %s", v.env);
  }
}

}  // namespace

DeploymentSettings BuiltInDeploymentSettings() {
  DeploymentSettings s;
  std::copy(std::begin(kBuiltInCtrKey), std::end(kBuiltInCtrKey), s.ctrKey.begin());
  std::copy(std::begin(kBuiltInCtrCounter), std::end(kBuiltInCtrCounter), s.ctrCounter.begin());
  for (int i = 0; i < 3; ++i) s.cbc[i] = {kBuiltInCbcKeys[i][0], kBuiltInCbcKeys[i][1]};
  s.defaultArchivePassword = kBuiltInArchivePassword;
  s.defaultDeviceServerUrl = kBuiltInDeviceServerUrl;
  return s;
}

DeploymentSettings LoadDeploymentSettings() {
  DeploymentSettings s = BuiltInDeploymentSettings();
  const char* conf = std::getenv(kDeployConfEnv);
  if (conf != nullptr && *conf != '\0')
    ApplyFile(&s, conf, true);
  else
    ApplyFile(&s, ProgramDirectory() + kDeployConfFileName, false);
  ApplyEnvironment(&s);
  return s;
}

const CbcKeyPair& CbcKeysForServerType(const DeploymentSettings& settings, int type) {
  return settings.cbc[type == 0 ? 0 : type == 1 ? 1 : 2];
}

}  // namespace vela
