// Node status request building and answer parsing over the bounds-checked
// byte reader and writer.
#include "dis/proto/nbns_datagram.h"

#include "dis/base/byte_reader.h"
#include "dis/base/byte_writer.h"

namespace {

// The wildcard name "*" in first-level encoding.
constexpr char kWildcardName[] = "CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
constexpr size_t kHeaderSize = 12;
constexpr size_t kQuestionSize = 38;
constexpr size_t kAnswerHeaderSize = 44;  // encoded name 34, type, class, TTL, data length
constexpr size_t kNameEntrySize = 18;     // 15 name bytes, suffix, 2 flag bytes
constexpr uint8_t kSuffixWorkgroup = 0x1E;
constexpr uint8_t kSuffixWorkstation = 0x00;

// The name bytes without blanks and control bytes 1..32 at either end.
std::string TrimmedName(const uint8_t* name, size_t length) {
  size_t begin = 0, end = length;
  while (begin < end && name[begin] >= 1 && name[begin] <= 32) ++begin;
  while (end > begin && name[end - 1] >= 1 && name[end - 1] <= 32) --end;
  return std::string(reinterpret_cast<const char*>(name) + begin, end - begin);
}

}  // namespace

int NbnsMessage_MakeDataGram(uint8_t* out, size_t size, uint16_t transactionId) {
  if (out == nullptr || size < NBNS_REQUEST_SIZE) return -1;
  KexByteWriter w(out, size);
  w.U16Be(transactionId);
  w.U16Be(0);  // flags: query
  w.U16Be(1);  // one question
  w.Zeros(6);  // no answer, authority or additional records
  w.U8(32);
  w.Bytes(kWildcardName, 32);
  w.U8(0);
  w.U16Be(33);  // NBSTAT
  w.U16Be(1);   // class IN
  return w.Ok() ? static_cast<int>(w.Size()) : -1;
}

bool NbnsMessage_ParseAnswer(const uint8_t* bytes, size_t length, TNbnsAnswer* answer) {
  if (bytes == nullptr || answer == nullptr) return false;
  KexByteReader r(bytes, length);
  uint16_t flags = 0, questions = 0, answers = 0;
  r.Skip(2);
  r.U16Be(&flags);
  r.U16Be(&questions);
  r.U16Be(&answers);
  if (!r.Ok() || !r.Seek(kHeaderSize)) return false;
  if ((flags & 0x8000) == 0 || (flags & 0x000F) != 0 || answers == 0) return false;
  if (!r.Skip(static_cast<size_t>(questions) * kQuestionSize) || !r.Skip(kAnswerHeaderSize)) return false;

  TNbnsAnswer parsed;
  if (!r.U8(&parsed.numberOfNames)) return false;
  for (unsigned i = 0; i < parsed.numberOfNames; ++i) {
    const uint8_t* entry = nullptr;
    if (!r.View(kNameEntrySize, &entry)) return false;
    const uint8_t suffix = entry[15];
    const bool group = (entry[16] & 0x80) != 0;
    if (group && suffix == kSuffixWorkgroup) parsed.workgroup = TrimmedName(entry, 15);
    if (!group && suffix == kSuffixWorkstation) parsed.hostName = TrimmedName(entry, 15);
  }
  *answer = std::move(parsed);
  return true;
}
