// Validation of the customer fields of the preparation page.
#include "app/customer_rules.h"

#include "app/app_messages.h"

namespace vela {

namespace {

constexpr size_t kMaxFieldLength = 511;  // what the edit boxes hand over
constexpr size_t kMaxNameCharacters = 30;
constexpr size_t kLicenceLength = 10;

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// CR, LF, ESC, NUL and the rest below 0x20, and DEL: a name goes into the
// report, the mail and its headers, where such bytes end lines or fields.
bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

size_t Utf8CharacterCount(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;  // continuation bytes belong to the previous character
  }
  return count;
}

int ValidateCustomer(const std::string& name_in, const std::string& licence_in) {
  std::string name = name_in.substr(0, kMaxFieldLength);
  std::string licence = licence_in.substr(0, kMaxFieldLength);
  if (!name.empty() && (Utf8CharacterCount(name) > kMaxNameCharacters || HasControlCharacter(name)))
    return kMsgBadCustomerName;
  if (!licence.empty()) {
    bool valid = licence.size() == kLicenceLength;
    for (unsigned char c : licence) valid = valid && IsAsciiAlnum(c);
    if (!valid) return kMsgBadLicence;
  }
  if (name.empty() && licence.empty()) return kMsgNoCustomer;
  return 0;
}

int64_t DetectionDurationMs(int choice) {
  if (choice < 0 || choice > 2) choice = kDefaultDurationChoice;
  return static_cast<int64_t>(kDetectionMinutes[choice]) * 60000;
}

}  // namespace vela
