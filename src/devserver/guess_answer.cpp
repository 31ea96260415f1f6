// MakeGuessAnswer: the answer document, written with tinyxml2's printer (which
// escapes markup characters) from texts first made XML-safe.
#include "devserver/guess_answer.h"

#include <tinyxml2.h>

#include <cctype>

#include "dis/base/tstring.h"
#include "dis/core/xml_text.h"

namespace vela {

namespace {

constexpr const char* kUnknown = "unknown";

std::string XmlSafe(const std::string& text) {
  TString* safe = DisXmlText_NewSanitized(text.data(), static_cast<int32_t>(text.size()));
  if (safe == nullptr) return std::string();
  std::string out(safe->data, static_cast<size_t>(safe->length));
  TString_Delete(safe);
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void Element(tinyxml2::XMLPrinter& p, const char* name, const std::string& text) {
  p.OpenElement(name);
  p.PushText(XmlSafe(text).c_str());
  p.CloseElement();
}

}  // namespace

std::string MakeGuessAnswer(const std::vector<AnsweredDevice>& devices) {
  tinyxml2::XMLPrinter p(nullptr, true);
  p.PushHeader(false, true);
  p.OpenElement("okapi");
  p.OpenElement("devices");
  for (const AnsweredDevice& d : devices) {
    const DeviceGuess& g = d.guess;
    p.OpenElement("device");
    Element(p, "mac", Upper(d.mac));
    if (!d.ip.empty()) Element(p, "ip", d.ip);
    Element(p, "name", g.name.empty() ? kUnknown : g.name);
    if (!g.platform.empty()) Element(p, "platform", g.platform);
    p.OpenElement("assumptions");
    p.OpenElement("assumption");
    Element(p, "device-type", g.type.empty() ? kUnknown : g.type);
    if (!g.maker.empty()) Element(p, "maker-name", g.maker);
    if (!g.model.empty()) Element(p, "model-name", g.model);
    if (!g.number.empty()) Element(p, "model-number", g.number);
    p.CloseElement();
    p.CloseElement();
    p.CloseElement();
  }
  p.CloseElement();
  p.CloseElement();
  return std::string(p.CStr(), static_cast<size_t>(p.CStrSize() > 0 ? p.CStrSize() - 1 : 0));
}

}  // namespace vela
