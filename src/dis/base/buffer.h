// TBuffer: an owned byte buffer of exact size (no terminator stored).
#pragma once

#include <cstdint>

struct TBuffer {
  uint8_t* data;  // owned; null only before initialisation
  int32_t size;
};

// `size` zero-filled bytes, then `bytes` copied in when given. False (FATAL
// "Memory shortage.") on allocation failure or a negative size.
bool TBuffer_Initialize(TBuffer* buffer, const void* bytes, int32_t size);
void TBuffer_Finalize(TBuffer* buffer);
// Negative size: WARN "Invalid buffer size." and null.
TBuffer* Buffer_New(const void* bytes, int32_t size);
TBuffer* Buffer_NewSS(const void* bytes, int32_t size);
TBuffer* FixedBuffer_New(const void* bytes, int32_t size);
void TBuffer_Delete(TBuffer* buffer);
// count <= 0 succeeds without change; false on allocation failure (content unchanged).
bool TBuffer_Append(TBuffer* buffer, const void* bytes, int32_t count);
// count < 1 keeps the old content; otherwise exactly `count` bytes copied in.
bool TBuffer_SetBytes(TBuffer* buffer, const void* bytes, int32_t count);
