// TString: allocation, replacement, appending, prefix tests, the string hash and
// the trimming / number conversions used by the parsers.
#include "dis/base/tstring.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "dis/base/kex_log.h"

namespace {

// Length up to the first zero byte, within `limit` bytes.
int32_t BoundedLength(const char* data, int32_t limit) {
  const void* zero = memchr(data, 0, static_cast<size_t>(limit));
  return zero != nullptr ? static_cast<int32_t>(static_cast<const char*>(zero) - data) : limit;
}

// A fresh copy of `length` bytes (zero bytes when `bytes` is null) plus terminator.
char* CopyBytes(const char* bytes, int32_t length) {
  char* data = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (data == nullptr) return nullptr;
  if (bytes != nullptr) {
    memcpy(data, bytes, static_cast<size_t>(length));
  } else {
    memset(data, 0, static_cast<size_t>(length));
  }
  data[length] = 0;
  return data;
}

TString* NewString(const char* function, const char* bytes, int32_t length) {
  TString* str = static_cast<TString*>(calloc(1, sizeof(TString)));
  if (str == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, function, "memory shortage.");
    return nullptr;
  }
  if (!TString_Initialize(str, bytes, length)) {
    KEX_LOG(KEX_LOG_ERROR, function, "TString_Initialize");
    free(str);
    return nullptr;
  }
  return str;
}

int32_t ConvertSS(const char* function, const char* bytes, int32_t length, int base) {
  if (bytes == nullptr || length <= 0) return 0;
  String_TrimSS(&bytes, &length);
  char* text = CopyBytes(bytes, length);
  if (text == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, function, "memory shortage.");
    return INT32_MAX;
  }
  errno = 0;
  long value = strtol(text, nullptr, base);
  free(text);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

bool TString_Initialize(TString* str, const char* bytes, int32_t length) {
  if (str == nullptr || length < 0) {
    KEX_LOG(KEX_LOG_WARN, "TString_Initialize", "invalid argument.");
    return false;
  }
  char* data = CopyBytes(bytes, length);
  if (data == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TString_Initialize", "Memory shortage.");
    return false;
  }
  str->data = data;
  str->length = length;
  return true;
}

void TString_Finalize(TString* str) {
  if (str == nullptr) return;
  free(str->data);
  str->data = nullptr;
  str->length = 0;
}

TString* String_NewSS(const char* bytes, int32_t length) {
  if (length < 0) {
    KEX_LOG(KEX_LOG_WARN, "String_NewSS", "invalid argument.");
    return nullptr;
  }
  return NewString("String_NewSS", bytes, length);
}

TString* String_NewCS(const char* text) {
  if (text == nullptr) return NewString("String_NewCS", "", 0);
  return NewString("String_NewCS", text, static_cast<int32_t>(strlen(text)));
}

TString* String_NewTS(const TString* src) {
  if (src == nullptr || src->data == nullptr) return NewString("String_NewTS", "", 0);
  return NewString("String_NewTS", src->data, BoundedLength(src->data, src->length));
}

TString* FixedString_NewCS(const char* text) { return String_NewCS(text); }
TString* FixedString_NewTS(const TString* src) { return String_NewTS(src); }
TString* FixedString_NewFS(const TString* src) { return String_NewTS(src); }

void TString_Delete(TString* str) {
  if (str == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TString_Delete", "invalid argument.");
    return;
  }
  free(str->data);
  free(str);
}

bool TString_SetSS(TString* str, const char* bytes, int32_t length) {
  if (str == nullptr || length < 0) {
    KEX_LOG(KEX_LOG_WARN, "TString_SetSS", "invalid argument.");
    return false;
  }
  char* data = CopyBytes(bytes, length);
  if (data == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TString_SetSS", "Memory shortage.");
    return false;
  }
  free(str->data);
  str->data = data;
  str->length = length;
  return true;
}

bool TString_SetCS(TString* str, const char* text) {
  if (text == nullptr) return TString_SetSS(str, "", 0);
  return TString_SetSS(str, text, static_cast<int32_t>(strlen(text)));
}

bool String_SetSS(TString* str, const char* bytes, int32_t length) {
  return TString_SetSS(str, bytes, length);
}

bool TString_AppendSS(TString* str, const char* bytes, int32_t count) {
  if (str == nullptr || (bytes == nullptr && count > 0) || count < 0 ||
      count > INT32_MAX - 1 - str->length) {
    KEX_LOG(KEX_LOG_WARN, "TString_AppendSS", "invalid argument.");
    return false;
  }
  if (count == 0) return true;
  char* data = static_cast<char*>(realloc(str->data, static_cast<size_t>(str->length) + count + 1));
  if (data == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TString_AppendSS", "Memory shortage.");
    return false;
  }
  memcpy(data + str->length, bytes, static_cast<size_t>(count));
  str->data = data;
  str->length += count;
  data[str->length] = 0;
  return true;
}

bool TString_AppendCS(TString* str, const char* text) {
  if (text == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TString_AppendCS", "invalid argument.");
    return false;
  }
  return TString_AppendSS(str, text, static_cast<int32_t>(strlen(text)));
}

bool TString_AppendInt(TString* str, int32_t value) {
  char text[16];
  int n = snprintf(text, sizeof text, "%d", value);
  return TString_AppendSS(str, text, n);
}

bool TString_HasPrefixSS(const TString* str, const char* bytes, int32_t count) {
  if (str == nullptr || str->data == nullptr || bytes == nullptr || count < 0) return false;
  // The own length is not consulted, but never read past the terminator: a
  // prefix longer than the string differs at the terminator at the latest.
  if (count > str->length + 1) return false;
  return memcmp(str->data, bytes, static_cast<size_t>(count)) == 0;
}

bool TString_HasPrefixTS(const TString* str, const TString* prefix) {
  if (prefix == nullptr || prefix->data == nullptr) return false;
  return TString_HasPrefixSS(str, prefix->data, BoundedLength(prefix->data, prefix->length));
}

int32_t TString_HasPrefixNoCaseCS(const TString* str, const char* text) {
  if (str == nullptr || str->data == nullptr || text == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TString_HasPrefixNoCaseCS", "invalid argument.");
    return -1;
  }
  return strncasecmp(str->data, text, strlen(text));
}

int32_t String_HashSS(const char* bytes, int32_t length) {
  int32_t h = 0;
  if (bytes == nullptr) return 0;
  for (int32_t i = 0; i < length && bytes[i] != 0; ++i) {
    int32_t c = static_cast<uint8_t>(bytes[i]);
    h = h + c * 314159 + (h ^ (h >> 1));
    if (h >= 516595003) h %= 516595003;
  }
  return h;
}

int32_t TString_Hash(const TString* str) {
  if (str == nullptr || str->data == nullptr) return 0;
  return String_HashSS(str->data, str->length);
}

void String_TrimSS(const char** bytes, int32_t* length) {
  if (bytes == nullptr || *bytes == nullptr || length == nullptr || *length <= 0) return;
  const char* p = *bytes;
  int32_t n = *length;
  while (n > 0 && static_cast<uint8_t>(*p) >= 1 && static_cast<uint8_t>(*p) <= 32) {
    ++p;
    --n;
  }
  while (n > 0 && static_cast<uint8_t>(p[n - 1]) >= 1 && static_cast<uint8_t>(p[n - 1]) <= 32) --n;
  *bytes = p;
  *length = n;
}

int32_t String_ToIntSS(const char* bytes, int32_t length) {
  return ConvertSS("String_ToIntSS", bytes, length, 10);
}

int32_t String_ToHexIntSS(const char* bytes, int32_t length) {
  return ConvertSS("String_ToHexIntSS", bytes, length, 16);
}

int String_HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
