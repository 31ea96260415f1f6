// Classifier: turns what a device-data-list entry tells into the device server's
// guess (name, device type, maker, model name and number, platform) by the
// rules of ClassifyRules and the OUI registry.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "devserver/classify_rules.h"
#include "devserver/device_facts.h"
#include "server/oui_registry.h"

namespace vela {

struct DeviceGuess {
  std::string name;      // best name found; empty when none
  std::string type;      // a device type key or "PC"; empty when no rule matched
  std::string maker;     // empty when unknown
  std::string model;
  std::string number;
  std::string platform;
};

// One fact of a device as the rules see it: field name and text.
using DeviceFact = std::pair<std::string, std::string>;

// The facts of D under the field names of ClassifyFieldIsKnown (values trimmed,
// SNMP values without their type prefix, empty values left out).
std::vector<DeviceFact> DeviceFactList(const DeviceFacts& d, const OuiRegistry& oui);

// The text of an SNMP value as Net-SNMP prints it ("STRING: \"x\"", "Hex-STRING:
// 41 42", "OID: .1.3.6", "INTEGER: 5"): the value alone.
std::string SnmpValueText(const std::string& printed);

// The platform among the OFFERS (platform, weight) of the rules that fired:
// the heaviest (the earliest on a tie); when it names a family without
// version ("Windows") and another offer refines it ("Windows 7", "Windows
// 10/11"), the heaviest of those refinements. So the strongest evidence names
// the version, a weaker one never replaces it, and a family whose version no
// rule knows stays without one. "" when there is no offer.
std::string ChoosePlatform(const std::vector<std::pair<std::string, int>>& offers);

// Why a guess came out as it did: every rule that fired, with the fact's text
// it matched, in the order of the rules file, and each type's sum of weights.
struct Explanation {
  struct Fired {
    const ClassifyRule* rule;
    std::string value;
  };
  std::vector<Fired> fired;
  std::vector<std::pair<std::string, int>> votes;  // in the order the types were first voted for
};

class Classifier {
 public:
  Classifier(ClassifyRules rules, OuiRegistry oui) : rules_(std::move(rules)), oui_(std::move(oui)) {}

  // The guess for DEVICE; with WHY, also the rules that fired and the votes.
  DeviceGuess Classify(const DeviceFacts& device, Explanation* why = nullptr) const;

  const ClassifyRules& rules() const { return rules_; }
  const OuiRegistry& oui() const { return oui_; }

 private:
  ClassifyRules rules_;
  OuiRegistry oui_;
};

}  // namespace vela
