// ClassifyRules: the device server's classification rules, a text file that a
// provider extends without rebuilding. One rule per line:
//
//   FIELD  PATTERN  =>  KEY=VALUE, KEY=VALUE, ...
//
// FIELD is one fact of a device (ClassifyFieldIsKnown lists them); PATTERN is
// matched against each value of that fact, ignoring ASCII case, "*" standing
// for any run of characters and "?" for one (the whole value must match, so
// "*Brother*" finds the word anywhere); the pattern is the text between FIELD
// and "=>", trimmed, or a "quoted" text. KEYs: type (a device type key, or PC
// together with platform), maker, model, number, platform, weight (1-1000,
// default 10). A VALUE is plain text up to the next comma, or "quoted" (\" and
// \\ escape inside quotes); "$" alone stands for the matched fact's own text.
// "#" starts a comment line; blank lines are skipped.
//
// The classifier adds up the weights of the matching rules per type and takes
// the type with the highest sum (the type voted for first on a tie); maker,
// model, number and platform come from the matching rule of highest weight that
// sets them (the earlier on a tie), among the rules that set no type or the
// type that won; a platform family without version then takes the version of
// its heaviest refinement (ChoosePlatform).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vela {

struct ClassifyRule {
  int line = 0;
  std::string field;
  std::string pattern;
  std::string type;
  std::string maker;
  std::string model;
  std::string number;
  std::string platform;
  int weight = 10;
};

inline constexpr const char* kMatchedValue = "$";

// True for a field a rule may name: mac.vendor, dhcp.hostname, dhcp.vendor,
// nbns.name, nbns.workgroup, smb.name, smb.os ("6.1"), smb.role (workstation,
// server, nt, domain_controller, printq, ...), snmp.sysDescr, snmp.sysObjectID,
// snmp.sysName, snmp.hrDeviceDescr, snmp.printer (any value under the Printer
// MIB, 1.3.6.1.2.1.43), snmp.oid (the identifiers the device answered),
// snmp.<numeric OID> (values of that object and the objects under it),
// upnp.<element> (e.g. upnp.deviceType), http.realm, http.<body element>
// (e.g. http.title), telnet.banner, ssh.banner, ftp.banner, port (an open TCP
// port, in decimal), name (the device's best name); dhcp.params (option 55 as
// "1,3,6,15"), dhcp.maxsize (option 57); mdns.host, mdns.name (a service
// instance), mdns.service ("_ipp._tcp"), mdns.txt.<key> (e.g. mdns.txt.md);
// wsd.type ("pub:Computer"), wsd.<metadata element> (e.g. wsd.Manufacturer).
// Field names ignore case.
bool ClassifyFieldIsKnown(const std::string& field);

// Case-insensitive glob match of the whole TEXT.
bool GlobMatch(std::string_view pattern, std::string_view text);

class ClassifyRules {
 public:
  // Parses TEXT; SOURCE names it in error lines ("SOURCE:LINE: what"). Every bad
  // line is reported in *errors; true only when there is none.
  bool Parse(const std::string& text, const std::string& source, std::vector<std::string>* errors);
  // Reads PATH (at most 1 MiB) and parses it.
  bool Load(const std::string& path, std::vector<std::string>* errors);

  const std::vector<ClassifyRule>& rules() const { return rules_; }

 private:
  std::vector<ClassifyRule> rules_;
};

}  // namespace vela
