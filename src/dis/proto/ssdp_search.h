// TSsdpMessage and its one kind TSsdpSearch: the M-SEARCH request that asks
// every UPnP device on the segment to answer within MX seconds.
#pragma once

#include <cstdint>

#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"

enum : int32_t { SSDP_MESSAGE_TYPE_SEARCH = 3, SSDP_PORT = 1900, SSDP_DEFAULT_MX = 3 };

struct TSsdpMessage;
typedef TString* (*TSsdpMessageStringizer)(const TSsdpMessage* msg);
typedef void (*TSsdpMessageRelease)(TSsdpMessage* msg);

struct TSsdpMessage {
  int32_t type;
  TSsdpMessageStringizer stringize;
  TSsdpMessageRelease release;
};

struct TSsdpSearch {
  TSsdpMessage base;  // first, so a search is a message
  TNetAddr destination;
  int32_t target;  // index into the search target table; 0 is "all"
  int32_t mx;
};

// Sets the type and the two functions (WARN "Invalid argument." for null).
bool TSsdpMessage_Initialize(TSsdpMessage* msg, TSsdpMessageStringizer stringize, TSsdpMessageRelease release);
// The message's text as a new TString (null on failure).
TString* TSsdpMessage_MakeString(const TSsdpMessage* msg);
// Frees the message through its release function.
void TSsdpMessage_Release(TSsdpMessage* msg);

bool TSsdpSearch_Initialize(TSsdpSearch* search, const TNetAddr* destination);
TSsdpSearch* SsdpSearch_New(const TNetAddr* destination);
// The request text: the M-SEARCH line, Host, ST, MX and MAN lines, each ended by
// CR LF, then an empty line.
TString* TSsdpSearch_Stringizer(const TSsdpMessage* msg);
