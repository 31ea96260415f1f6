// Shared vocabulary of the platform peer layer: the capture-handle type and its
// "none" value, plus the address records the socket functions take.
#pragma once

#include <cstdint>

struct TNetAddr;  // address record of the address layer (type 4 or 6, 16 bytes)

// A capture handle is an opaque pointer-sized value; KEX_INVALID_HANDLE means none.
typedef intptr_t KEX_HANDLE;
enum : intptr_t { KEX_INVALID_HANDLE = -1 };

// A socket is a plain descriptor; -1 means none.
enum : int { KEX_INVALID_SOCKET = -1 };
