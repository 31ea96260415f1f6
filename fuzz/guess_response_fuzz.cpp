// The device server's answer: any text merged into a few device records. The
// records stay as many as they were, and every field the answer can touch
// stays a record text (valid UTF-8, no control characters, bounded).
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/device_text.h"
#include "app/guess_response.h"
#include "fuzz_util.h"

namespace {

bool IsRecordText(const std::string& s, size_t limit) {
  if (s.size() > limit || !vela::IsValidUtf8(s)) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size > (1 << 20)) return 0;
  vela::DeviceRecordList records(3);
  records[0].mac = "02:AA:BB:CC:DD:01";
  records[1].mac = "02:AA:BB:CC:DD:02";
  records[1].name = "known";
  records[1].type = "ルーター";
  records[2].mac = "02:AA:BB:CC:DD:01";
  const std::string answer(reinterpret_cast<const char*>(data), size);
  const int rc = vela::ApplyGuessResponse(answer, records);
  if (rc != 0 && rc != -1) __builtin_trap();
  if (records.size() != 3 || records[1].name != "known" || records[1].type != "ルーター") __builtin_trap();
  for (const vela::DeviceRecord& r : records) {
    // "PC(" + platform + ")" is itself cut to the record bound.
    for (const std::string* f : {&r.ip, &r.name, &r.platform, &r.type, &r.maker, &r.modelName, &r.modelNumber})
      if (!IsRecordText(*f, vela::kDeviceTextMaxBytes)) __builtin_trap();
  }
  return 0;
}
