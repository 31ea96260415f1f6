// TDisUpnpLocationCache: the description locations a UPnP manager has fetched,
// keyed by location URL, each valid for the max-age its device announced (or
// for a minute after a failed fetch). A location is fetched again only when it
// is new, its device moved, or its time ran out; the cache keeps a bounded
// number of locations and forgets the stalest first.
#pragma once

#include <cstdint>

#include "dis/base/net_addr.h"
#include "dis/base/tlist.h"
#include "dis/base/tstring.h"

enum : int32_t {
  DIS_UPNP_LOCATION_CACHE_LIMIT = 256,        // locations kept at most
  DIS_UPNP_LOCATION_DEFAULT_MAX_AGE_S = 1800, // an announcement without CACHE-CONTROL
  DIS_UPNP_LOCATION_MIN_MAX_AGE_S = 60,       // a device cannot ask for fetches more often
  DIS_UPNP_LOCATION_MAX_MAX_AGE_S = 86400,
  DIS_UPNP_LOCATION_RETRY_MS = 60000,         // a failed fetch is tried again after this
};

struct TDisUpnpLocation {
  TString* url;        // owned
  TNetAddr ip;         // the device that announced it
  uint32_t fetchedAt;  // clock value of the fetch's end
  uint32_t validMs;    // from fetchedAt
  bool fetched;        // the fetch gave a description (false: it failed)
};

struct TDisUpnpLocationCache {
  TList entries;  // TDisUpnpLocation*, owned
};

bool TDisUpnpLocationCache_Initialize(TDisUpnpLocationCache* cache);
void TDisUpnpLocationCache_Finalize(TDisUpnpLocationCache* cache);

// The still valid location `url` of `ip` at clock value `now`, or null.
const TDisUpnpLocation* TDisUpnpLocationCache_Find(const TDisUpnpLocationCache* cache, const char* url,
                                                   const TNetAddr* ip, uint32_t now);
// Records the end of a fetch of `url` from `ip` at `now`: valid for maxAgeSeconds
// (clamped; negative for none announced) when `fetched`, else for the retry
// delay. Replaces an earlier entry of the URL; at the limit the stalest goes.
void TDisUpnpLocationCache_Note(TDisUpnpLocationCache* cache, const char* url, const TNetAddr* ip, uint32_t now,
                                int32_t maxAgeSeconds, bool fetched);
// A new announcement of a fetched location: its max-age now counts from the fetch.
void TDisUpnpLocationCache_Refresh(TDisUpnpLocationCache* cache, const char* url, int32_t maxAgeSeconds);
void TDisUpnpLocationCache_Clear(TDisUpnpLocationCache* cache);
int32_t TDisUpnpLocationCache_Count(const TDisUpnpLocationCache* cache);

// The max-age of a CACHE-CONTROL value ("max-age=1800", any case, blanks around
// "=" allowed, other directives skipped), in seconds; -1 when there is none or
// it is not a number.
int32_t DisUpnp_ParseMaxAge(const char* value, int32_t length);
