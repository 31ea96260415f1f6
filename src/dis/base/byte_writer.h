// KexByteWriter: the bounds-checked counterpart of KexByteReader for building
// frames and datagrams into a caller's buffer. A write that does not fit writes
// nothing and marks the writer failed (sticky); check Ok() once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class KexByteWriter {
 public:
  KexByteWriter(void* buf, size_t capacity)
      : buf_(static_cast<uint8_t*>(buf)), cap_(buf ? capacity : 0) {}

  size_t Size() const { return pos_; }  // bytes written so far
  size_t Capacity() const { return cap_; }
  size_t Remaining() const { return cap_ - pos_; }
  bool Ok() const { return ok_; }
  const uint8_t* Data() const { return buf_; }

  bool U8(uint8_t v) { return Put(v, 1, false); }
  bool U16Be(uint16_t v) { return Put(v, 2, true); }
  bool U16Le(uint16_t v) { return Put(v, 2, false); }
  bool U32Be(uint32_t v) { return Put(v, 4, true); }
  bool U32Le(uint32_t v) { return Put(v, 4, false); }
  bool Bytes(const void* p, size_t n) {
    if (!Need(n)) return false;
    if (n) std::memcpy(buf_ + pos_, p, n);
    pos_ += n;
    return true;
  }
  bool Zeros(size_t n) {
    if (!Need(n)) return false;
    if (n) std::memset(buf_ + pos_, 0, n);
    pos_ += n;
    return true;
  }
  // Overwrites already written bytes (lengths, checksums); false outside them.
  bool U16BeAt(size_t off, uint16_t v) { return PutAt(off, v, 2, true); }
  bool U16LeAt(size_t off, uint16_t v) { return PutAt(off, v, 2, false); }
  bool U32BeAt(size_t off, uint32_t v) { return PutAt(off, v, 4, true); }
  bool U8At(size_t off, uint8_t v) { return PutAt(off, v, 1, false); }

 private:
  bool Need(size_t n) {
    if (ok_ && n <= cap_ - pos_) return true;
    ok_ = false;
    return false;
  }
  bool Put(uint32_t v, size_t n, bool bigEndian) {
    if (!Need(n)) return false;
    Encode(buf_ + pos_, v, n, bigEndian);
    pos_ += n;
    return true;
  }
  bool PutAt(size_t off, uint32_t v, size_t n, bool bigEndian) {
    if (off > pos_ || n > pos_ - off) { ok_ = false; return false; }
    Encode(buf_ + off, v, n, bigEndian);
    return true;
  }
  static void Encode(uint8_t* p, uint32_t v, size_t n, bool bigEndian) {
    for (size_t i = 0; i < n; ++i) {
      uint8_t b = static_cast<uint8_t>(v >> (8 * i));
      p[bigEndian ? n - 1 - i : i] = b;
    }
  }

  uint8_t* buf_;
  size_t cap_;
  size_t pos_ = 0;
  bool ok_ = true;
};
