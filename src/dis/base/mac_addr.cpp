// TMacAddr: heap copies and the "xx:xx:xx:xx:xx:xx" text form.
#include "dis/base/mac_addr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"

TMacAddr* MacAddr_New(const uint8_t bytes[6]) {
  if (bytes == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "MacAddr_New", "Invalid argument.");
    return nullptr;
  }
  TMacAddr* mac = static_cast<TMacAddr*>(calloc(1, sizeof(TMacAddr)));
  if (mac == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "MacAddr_New", "memory shortage.");
    return nullptr;
  }
  memcpy(mac->address, bytes, 6);
  return mac;
}

void TMacAddr_Delete(TMacAddr* mac) {
  if (mac == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TMacAddr_Delete", "Invalid argument.");
    return;
  }
  free(mac);
}

TString* TMacAddr_MakeString(const TMacAddr* mac) {
  if (mac == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TMacAddr_MakeString", "Invalid argument.");
    return nullptr;
  }
  char text[KEX_MACADDR_TEXT_SIZE];
  MacAddr_WriteText(mac->address, text);
  return String_NewCS(text);
}

int32_t MacAddr_WriteText(const uint8_t b[6], char (&text)[KEX_MACADDR_TEXT_SIZE]) {
  return snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
}

KEX_RESULT TMacAddr_GetAddr(const TMacAddr* mac, uint8_t destination[6]) {
  if (mac == nullptr || destination == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TMacAddr_GetAddr", "Invalid argument.");
    return KEX_E_INVAL;
  }
  memcpy(destination, mac->address, 6);
  return KEX_E_OK;
}
