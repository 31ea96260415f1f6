// Text that a peer sent, on its way to a terminal or a log line. A device's
// name or banner may carry what drives a terminal (C0 and C1 controls: ESC,
// CSI as U+009B, DEL) or reorders what is shown (the bidi embedding, override
// and isolate marks); written raw, such text can forge lines, recolour or
// hide output. One definition of what is unsafe serves every place that
// writes device texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Bytes of the well-formed UTF-8 sequence at b[0..n), or 0 when it is not one
// (overlongs, surrogates, cut sequences and stray continuation bytes are not).
size_t kexUtf8SequenceLength(const unsigned char* b, size_t n);

// The code point of the well-formed sequence of LEN bytes at B (LEN from
// kexUtf8SequenceLength).
uint32_t kexUtf8CodePoint(const unsigned char* b, size_t len);

// True for a code point that must not reach a terminal as it is: C0 controls,
// DEL, C1 controls (U+0080..U+009F), U+061C, U+200E/U+200F, U+202A..U+202E and
// U+2066..U+2069.
bool kexIsUnsafeCodePoint(uint32_t codePoint);

// Appends TEXT to OUT with every unsafe code point and every byte outside a
// well-formed UTF-8 sequence written as "\xNN" (code points above U+00FF as
// "\u{XXXX}"). KEEP_TAB keeps horizontal tabs as they are.
void kexAppendEscapedText(std::string* out, const char* text, size_t length, bool keepTab);
