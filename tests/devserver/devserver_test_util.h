// Shared by the device server's tests: fixture files, the shipped rules with
// Debian's OUI registry, and the survey's side of a request body.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devserver/classifier.h"
#include "devserver/device_data_list_reader.h"
#include "devserver/explain_report.h"
#include "server/deployment_settings.h"
#include "server/text_cipher.h"
#include "support/file_text.h"

namespace vela_test {

inline std::string ReadFixture(const std::string& name) {
  return vela_test::ReadFileText(std::string(VELA_TEST_DATA_DIR) + "/devserver/fixtures/" + name);
}

inline std::string ShippedRulesPath() { return std::string(VELA_SOURCE_DIR) + "/src/devserver/rules/classify.rules"; }

// The rules file the program ships and ieee-data's registry: what the server runs with.
inline const vela::Classifier& ShippedClassifier() {
  static const vela::Classifier* classifier = [] {
    vela::ClassifyRules rules;
    std::vector<std::string> errors;
    EXPECT_TRUE(rules.Load(ShippedRulesPath(), &errors)) << (errors.empty() ? "" : errors[0]);
    vela::OuiRegistry oui;
    std::string error;
    EXPECT_TRUE(oui.Load(vela::kDefaultOuiFile, &error)) << error;
    return new vela::Classifier(std::move(rules), std::move(oui));
  }();
  return *classifier;
}

// The devices of a fixture document.
inline std::vector<vela::DeviceFacts> FixtureDevices(const std::string& name) {
  const std::string xml = ReadFixture(name);
  std::vector<vela::DeviceFacts> devices;
  const vela::ReadResult r = vela::ReadDeviceDataList(xml.data(), xml.size(), 1000, &devices);
  EXPECT_EQ(r.status, vela::ReadStatus::kOk) << name << ": " << r.message;
  return devices;
}

// The body the survey posts: Base64 of the CBC encryption of XML + NUL.
inline std::string SurveyBody(const std::string& xml, const vela::CbcKeyPair& keys) {
  vela::TextCipher cipher(keys.key, keys.iv);
  return cipher.Encrypt(xml);
}

}  // namespace vela_test
