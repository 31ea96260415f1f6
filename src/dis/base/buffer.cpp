// TBuffer: exact-size owned byte buffers.
#include "dis/base/buffer.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"

bool TBuffer_Initialize(TBuffer* buffer, const void* bytes, int32_t size) {
  if (buffer == nullptr || size < 0) {
    KEX_LOG(KEX_LOG_WARN, "TBuffer_Initialize", "invalid argument.");
    return false;
  }
  // One byte at least, so that data is never null after initialisation.
  uint8_t* data = static_cast<uint8_t*>(calloc(size > 0 ? static_cast<size_t>(size) : 1, 1));
  if (data == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TBuffer_Initialize", "Memory shortage.");
    return false;
  }
  if (bytes != nullptr && size > 0) memcpy(data, bytes, static_cast<size_t>(size));
  buffer->data = data;
  buffer->size = size;
  return true;
}

void TBuffer_Finalize(TBuffer* buffer) {
  if (buffer == nullptr) return;
  free(buffer->data);
  buffer->data = nullptr;
  buffer->size = 0;
}

TBuffer* Buffer_New(const void* bytes, int32_t size) {
  if (size < 0) {
    KEX_LOG(KEX_LOG_WARN, "Buffer_New", "Invalid buffer size.");
    return nullptr;
  }
  TBuffer* buffer = static_cast<TBuffer*>(calloc(1, sizeof(TBuffer)));
  if (buffer == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "Buffer_New", "memory shortage.");
    return nullptr;
  }
  if (!TBuffer_Initialize(buffer, bytes, size)) {
    KEX_LOG(KEX_LOG_ERROR, "Buffer_New", "TBuffer_Initialize");
    free(buffer);
    return nullptr;
  }
  return buffer;
}

TBuffer* Buffer_NewSS(const void* bytes, int32_t size) { return Buffer_New(bytes, size); }
TBuffer* FixedBuffer_New(const void* bytes, int32_t size) { return Buffer_New(bytes, size); }

void TBuffer_Delete(TBuffer* buffer) {
  if (buffer == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TBuffer_Delete", "invalid argument.");
    return;
  }
  free(buffer->data);
  free(buffer);
}

bool TBuffer_Append(TBuffer* buffer, const void* bytes, int32_t count) {
  if (buffer == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TBuffer_Append", "invalid argument.");
    return false;
  }
  if (count <= 0) return true;
  if (bytes == nullptr || count > INT32_MAX - buffer->size) {
    KEX_LOG(KEX_LOG_WARN, "TBuffer_Append", "invalid argument.");
    return false;
  }
  uint8_t* data = static_cast<uint8_t*>(realloc(buffer->data, static_cast<size_t>(buffer->size) + count));
  if (data == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TBuffer_Append", "Memory shortage.");
    return false;
  }
  memcpy(data + buffer->size, bytes, static_cast<size_t>(count));
  buffer->data = data;
  buffer->size += count;
  return true;
}

bool TBuffer_SetBytes(TBuffer* buffer, const void* bytes, int32_t count) {
  if (buffer == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TBuffer_SetBytes", "invalid argument.");
    return false;
  }
  if (count < 1) return true;
  if (bytes == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TBuffer_SetBytes", "invalid argument.");
    return false;
  }
  uint8_t* data = static_cast<uint8_t*>(malloc(static_cast<size_t>(count)));
  if (data == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TBuffer_SetBytes", "Memory shortage");
    return false;
  }
  memcpy(data, bytes, static_cast<size_t>(count));
  free(buffer->data);
  buffer->data = data;
  buffer->size = count;
  return true;
}
