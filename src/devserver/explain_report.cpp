// ExplainReport: the guess of each device with the rules behind it, as text.
#include "devserver/explain_report.h"

#include <sstream>

namespace vela {

namespace {

// A device's text on one line: control characters (a line break in a banner)
// become '?'.
std::string OneLine(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

void Put(std::ostringstream& out, const char* key, const std::string& value) {
  if (!value.empty()) out << ' ' << key << '=' << OneLine(value);
}

}  // namespace

std::string ExplainReport(const Classifier& classifier, const std::vector<DeviceFacts>& devices) {
  std::ostringstream out;
  for (const DeviceFacts& d : devices) {
    Explanation why;
    const DeviceGuess g = classifier.Classify(d, &why);
    out << OneLine(d.mac) << ' ' << OneLine(d.ip) << ":";
    out << " type=" << (g.type.empty() ? "(none)" : g.type);
    Put(out, "maker", g.maker);
    Put(out, "model", g.model);
    Put(out, "number", g.number);
    Put(out, "platform", g.platform);
    if (!g.name.empty()) out << " name=\"" << OneLine(g.name) << '"';
    out << '\n';
    for (const Explanation::Fired& f : why.fired) {
      const ClassifyRule& r = *f.rule;
      out << "    " << r.line << ": " << r.field << ' ' << r.pattern << " ~ \"" << OneLine(f.value) << "\" =>";
      Put(out, "type", r.type);
      Put(out, "maker", r.maker);
      Put(out, "model", r.model);
      Put(out, "number", r.number);
      Put(out, "platform", r.platform);
      out << " weight=" << r.weight << '\n';
    }
    if (!why.votes.empty()) {
      out << "    votes:";
      for (const auto& [type, weight] : why.votes) out << ' ' << type << '=' << weight;
      out << '\n';
    }
  }
  return out.str();
}

}  // namespace vela
