// KexByteReader: the one bounds-checked way to read a byte layout (frames,
// datagrams, answers). Nothing is ever read outside [data, data + size): a read
// that does not fit returns false (or 0 for the value forms), leaves the output
// untouched, and marks the reader failed; a failed reader stays failed, so a run
// of reads can be checked once at the end with Ok().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class KexByteReader {
 public:
  KexByteReader() = default;
  KexByteReader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

  size_t Size() const { return size_; }
  size_t Offset() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
  bool Ok() const { return ok_; }
  bool Has(size_t n) const { return ok_ && n <= size_ - pos_; }
  bool HasAt(size_t off, size_t n) const { return off <= size_ && n <= size_ - off; }

  // Cursor movement.
  bool Skip(size_t n) { return Need(n) ? (pos_ += n, true) : false; }
  bool Seek(size_t off) { return off <= size_ ? (pos_ = off, true) : Fail(); }

  // Sequential reads (advance the cursor).
  bool U8(uint8_t* v) { return Take(v, 1, false); }
  bool U16Be(uint16_t* v) { return Take(v, 2, true); }
  bool U16Le(uint16_t* v) { return Take(v, 2, false); }
  bool U32Be(uint32_t* v) { return Take(v, 4, true); }
  bool U32Le(uint32_t* v) { return Take(v, 4, false); }
  bool Bytes(void* out, size_t n) {
    if (!Need(n)) return false;
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  // A view of the next n bytes (valid as long as the underlying data is).
  bool View(size_t n, const uint8_t** p) {
    if (!Need(n)) return false;
    *p = data_ + pos_;
    pos_ += n;
    return true;
  }
  // A reader over the next n bytes; the cursor moves past them. Empty and failed
  // when they do not fit.
  KexByteReader Sub(size_t n) {
    if (!Need(n)) return Failed();
    KexByteReader r(data_ + pos_, n);
    pos_ += n;
    return r;
  }

  // Value forms: 0 on failure (check Ok() afterwards).
  uint8_t ReadU8() { uint8_t v = 0; U8(&v); return v; }
  uint16_t ReadU16Be() { uint16_t v = 0; U16Be(&v); return v; }
  uint16_t ReadU16Le() { uint16_t v = 0; U16Le(&v); return v; }
  uint32_t ReadU32Be() { uint32_t v = 0; U32Be(&v); return v; }
  uint32_t ReadU32Le() { uint32_t v = 0; U32Le(&v); return v; }

  // Random access at an absolute offset (cursor and failure flag untouched).
  bool U8At(size_t off, uint8_t* v) const { return TakeAt(off, v, 1, false); }
  bool U16BeAt(size_t off, uint16_t* v) const { return TakeAt(off, v, 2, true); }
  bool U16LeAt(size_t off, uint16_t* v) const { return TakeAt(off, v, 2, false); }
  bool U32BeAt(size_t off, uint32_t* v) const { return TakeAt(off, v, 4, true); }
  bool U32LeAt(size_t off, uint32_t* v) const { return TakeAt(off, v, 4, false); }
  bool BytesAt(size_t off, void* out, size_t n) const {
    if (!HasAt(off, n)) return false;
    if (n) std::memcpy(out, data_ + off, n);
    return true;
  }
  bool ViewAt(size_t off, size_t n, const uint8_t** p) const {
    if (!HasAt(off, n)) return false;
    *p = data_ + off;
    return true;
  }
  // A reader over [off, off + n), or an empty failed reader when it does not fit.
  KexByteReader SubAt(size_t off, size_t n) const {
    return HasAt(off, n) ? KexByteReader(data_ + off, n) : Failed();
  }
  // A reader over everything from off to the end (empty, failed when off > size).
  KexByteReader From(size_t off) const {
    return off <= size_ ? KexByteReader(data_ + off, size_ - off) : Failed();
  }
  // Length of the text at off up to its first zero byte, looking at no more than
  // max bytes and never past the end.
  size_t StrLenAt(size_t off, size_t max) const {
    if (off > size_) return 0;
    size_t limit = size_ - off < max ? size_ - off : max;
    const void* z = limit ? std::memchr(data_ + off, 0, limit) : nullptr;
    return z ? static_cast<size_t>(static_cast<const uint8_t*>(z) - (data_ + off)) : limit;
  }
  // Pointer to the start; only for handing the whole range to another bounded API.
  const uint8_t* Data() const { return data_; }

 private:
  static KexByteReader Failed() {
    KexByteReader r;
    r.ok_ = false;
    return r;
  }
  bool Fail() { ok_ = false; return false; }
  bool Need(size_t n) { return Has(n) ? true : Fail(); }
  bool Take(void* out, size_t n, bool bigEndian) {
    if (!Need(n)) return false;
    Decode(data_ + pos_, out, n, bigEndian);
    pos_ += n;
    return true;
  }
  bool TakeAt(size_t off, void* out, size_t n, bool bigEndian) const {
    if (!HasAt(off, n)) return false;
    Decode(data_ + off, out, n, bigEndian);
    return true;
  }
  static void Decode(const uint8_t* p, void* out, size_t n, bool bigEndian) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
      uint32_t b = p[bigEndian ? i : n - 1 - i];
      v = (v << 8) | b;
    }
    if (n == 1) *static_cast<uint8_t*>(out) = static_cast<uint8_t>(v);
    else if (n == 2) *static_cast<uint16_t*>(out) = static_cast<uint16_t>(v);
    else *static_cast<uint32_t*>(out) = v;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool ok_ = true;
};
