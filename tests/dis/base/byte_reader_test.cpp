// The bounds-checked byte reader and writer: reads that do not fit fail without
// touching their output, failure is sticky, sub-readers stay inside their parent.
#include <gtest/gtest.h>

#include <memory>

#include "dis/base/byte_reader.h"
#include "dis/base/byte_writer.h"

namespace {

TEST(ByteReader, ReadsInBothByteOrdersAndStopsAtTheEnd) {
  const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9a};
  KexByteReader r(data, sizeof data);
  EXPECT_EQ(0x1234, r.ReadU16Be());
  EXPECT_EQ(0x9a78, [&] { uint16_t v = 0; r.U16LeAt(3, &v); return v; }());
  EXPECT_EQ(0x7856u, r.ReadU16Le());
  uint32_t v = 0xdeadbeef;
  EXPECT_FALSE(r.U32Be(&v));  // one byte left
  EXPECT_EQ(0xdeadbeefu, v);
  EXPECT_FALSE(r.Ok());
  uint8_t b = 0;
  EXPECT_FALSE(r.U8(&b));  // sticky
  EXPECT_EQ(0x12345678u, [&] { uint32_t x = 0; r.U32BeAt(0, &x); return x; }());
  EXPECT_FALSE(r.U8At(5, &b));
  EXPECT_FALSE(r.U16BeAt(static_cast<size_t>(-1), nullptr));  // offset overflow
}

TEST(ByteReader, SubReadersAndTextsStayInside) {
  const uint8_t data[] = {'a', 'b', 0, 'c', 'd', 'e'};
  KexByteReader r(data, sizeof data);
  EXPECT_EQ(2u, r.StrLenAt(0, 16));
  EXPECT_EQ(3u, r.StrLenAt(3, 16));  // no zero: up to the end
  EXPECT_EQ(1u, r.StrLenAt(3, 1));
  EXPECT_EQ(0u, r.StrLenAt(7, 4));
  KexByteReader sub = r.SubAt(3, 3);
  EXPECT_TRUE(sub.Ok());
  EXPECT_EQ(3u, sub.Size());
  EXPECT_FALSE(r.SubAt(4, 3).Ok());
  EXPECT_EQ(0u, r.SubAt(4, 3).Size());
  EXPECT_EQ(0u, r.From(6).Size());
  EXPECT_TRUE(r.From(6).Ok());
  EXPECT_FALSE(r.From(7).Ok());
  KexByteReader empty(nullptr, 10);
  EXPECT_EQ(0u, empty.Size());
}

TEST(ByteWriter, RefusesWritesPastCapacityAndPatchesOnlyWrittenBytes) {
  uint8_t buf[6] = {0};
  KexByteWriter w(buf, sizeof buf);
  EXPECT_TRUE(w.U16Be(0x0102));
  EXPECT_TRUE(w.U32Le(0x06050403));
  EXPECT_FALSE(w.U8(7));
  EXPECT_FALSE(w.Ok());
  EXPECT_EQ(6u, w.Size());
  const uint8_t expect[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(0, std::memcmp(buf, expect, 6));
  uint8_t small[4] = {0};
  KexByteWriter p(small, sizeof small);
  p.U16Be(0);
  EXPECT_TRUE(p.U16BeAt(0, 0xabcd));
  EXPECT_FALSE(p.U16BeAt(1, 0x1111));  // past what was written
  EXPECT_EQ(0xab, small[0]);
  EXPECT_EQ(0, small[2]);
}

}  // namespace
