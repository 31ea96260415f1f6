// TMacAddr: a six-byte hardware address in wire order and its text form.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/tstring.h"

struct TMacAddr {
  uint8_t address[6];
};

TMacAddr* MacAddr_New(const uint8_t bytes[6]);
void TMacAddr_Delete(TMacAddr* mac);
// New TString "xx:xx:xx:xx:xx:xx" (lower case).
TString* TMacAddr_MakeString(const TMacAddr* mac);
// The same text of six bytes into a caller's buffer, without allocating (hash
// keys on hot paths); returns 17.
enum : int32_t { KEX_MACADDR_TEXT_SIZE = 18 };
int32_t MacAddr_WriteText(const uint8_t bytes[6], char (&text)[KEX_MACADDR_TEXT_SIZE]);
KEX_RESULT TMacAddr_GetAddr(const TMacAddr* mac, uint8_t destination[6]);
