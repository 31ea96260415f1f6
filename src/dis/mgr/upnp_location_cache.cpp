// TDisUpnpLocationCache: look-up by URL and device, the note of a fetch with its
// validity, eviction of the stalest entry, and the CACHE-CONTROL max-age parser.
#include "dis/mgr/upnp_location_cache.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"

namespace {

TDisUpnpLocation* EntryOf(const ListNode* node) { return static_cast<TDisUpnpLocation*>(node->item); }

void DeleteEntry(TDisUpnpLocation* entry) {
  if (entry->url != nullptr) TString_Delete(entry->url);
  std::free(entry);
}

ListNode* FindUrl(const TDisUpnpLocationCache* cache, const char* url) {
  for (ListNode* n = TList_First(&cache->entries); n != nullptr; n = TList_Next(&cache->entries, n))
    if (std::strcmp(EntryOf(n)->url->data, url) == 0) return n;
  return nullptr;
}

uint32_t ValidMs(int32_t maxAgeSeconds) {
  const int32_t seconds = maxAgeSeconds < 0 ? DIS_UPNP_LOCATION_DEFAULT_MAX_AGE_S
                                            : std::clamp<int32_t>(maxAgeSeconds, DIS_UPNP_LOCATION_MIN_MAX_AGE_S,
                                                                  DIS_UPNP_LOCATION_MAX_MAX_AGE_S);
  return static_cast<uint32_t>(seconds) * 1000u;
}

void Remove(TDisUpnpLocationCache* cache, ListNode* node) {
  TDisUpnpLocation* entry = EntryOf(node);
  TList_Remove(&cache->entries, node);
  DeleteEntry(entry);
}

// The entry whose validity ends first.
ListNode* Stalest(const TDisUpnpLocationCache* cache, uint32_t now) {
  ListNode* stalest = nullptr;
  uint32_t soonest = 0;
  for (ListNode* n = TList_First(&cache->entries); n != nullptr; n = TList_Next(&cache->entries, n)) {
    const TDisUpnpLocation* e = EntryOf(n);
    const int64_t left = static_cast<int64_t>(e->validMs) - static_cast<int32_t>(now - e->fetchedAt);
    const uint32_t key = left <= 0 ? 0 : static_cast<uint32_t>(left);
    if (stalest == nullptr || key < soonest) stalest = n, soonest = key;
  }
  return stalest;
}

}  // namespace

bool TDisUpnpLocationCache_Initialize(TDisUpnpLocationCache* cache) {
  if (cache == nullptr) return false;
  return TList_Initialize(&cache->entries);
}

void TDisUpnpLocationCache_Finalize(TDisUpnpLocationCache* cache) { TDisUpnpLocationCache_Clear(cache); }

const TDisUpnpLocation* TDisUpnpLocationCache_Find(const TDisUpnpLocationCache* cache, const char* url,
                                                   const TNetAddr* ip, uint32_t now) {
  if (cache == nullptr || url == nullptr || ip == nullptr) return nullptr;
  ListNode* node = FindUrl(cache, url);
  if (node == nullptr) return nullptr;
  const TDisUpnpLocation* entry = EntryOf(node);
  if (TNetAddr_IsEqualIP(&entry->ip, ip) != 1) return nullptr;  // another device now: fetch again
  if (now - entry->fetchedAt >= entry->validMs) return nullptr;  // its time ran out
  return entry;
}

void TDisUpnpLocationCache_Note(TDisUpnpLocationCache* cache, const char* url, const TNetAddr* ip, uint32_t now,
                                int32_t maxAgeSeconds, bool fetched) {
  if (cache == nullptr || url == nullptr || ip == nullptr) return;
  if (ListNode* old = FindUrl(cache, url)) Remove(cache, old);
  if (cache->entries.count >= DIS_UPNP_LOCATION_CACHE_LIMIT) {
    if (ListNode* stalest = Stalest(cache, now)) Remove(cache, stalest);
  }
  auto* entry = static_cast<TDisUpnpLocation*>(std::calloc(1, sizeof(TDisUpnpLocation)));
  TString* copy = entry != nullptr ? String_NewCS(url) : nullptr;
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TDisUpnpLocationCache_Note", "memory shortage.");
    std::free(entry);
    return;
  }
  entry->url = copy;
  entry->ip = *ip;
  entry->fetchedAt = now;
  entry->fetched = fetched;
  entry->validMs = fetched ? ValidMs(maxAgeSeconds) : static_cast<uint32_t>(DIS_UPNP_LOCATION_RETRY_MS);
  if (TList_InsertAfter(&cache->entries, entry) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisUpnpLocationCache_Note", "TList_InsertAfter");
    DeleteEntry(entry);
  }
}

void TDisUpnpLocationCache_Refresh(TDisUpnpLocationCache* cache, const char* url, int32_t maxAgeSeconds) {
  if (cache == nullptr || url == nullptr || maxAgeSeconds < 0) return;
  ListNode* node = FindUrl(cache, url);
  if (node != nullptr && EntryOf(node)->fetched) EntryOf(node)->validMs = ValidMs(maxAgeSeconds);
}

void TDisUpnpLocationCache_Clear(TDisUpnpLocationCache* cache) {
  if (cache == nullptr) return;
  while (ListNode* node = TList_First(&cache->entries)) Remove(cache, node);
}

int32_t TDisUpnpLocationCache_Count(const TDisUpnpLocationCache* cache) {
  return cache != nullptr ? cache->entries.count : 0;
}

int32_t DisUpnp_ParseMaxAge(const char* value, int32_t length) {
  if (value == nullptr || length <= 0) return -1;
  const char* p = value;
  const char* end = value + length;
  static const char kName[] = "max-age";
  const size_t nameLength = sizeof kName - 1;
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == ',')) ++p;
    if (static_cast<size_t>(end - p) >= nameLength && strncasecmp(p, kName, nameLength) == 0) {
      const char* q = p + nameLength;
      while (q < end && (*q == ' ' || *q == '\t')) ++q;
      if (q < end && *q == '=') {
        ++q;
        while (q < end && (*q == ' ' || *q == '\t' || *q == '"')) ++q;
        int64_t seconds = 0;
        int digits = 0;
        for (; q < end && std::isdigit(static_cast<unsigned char>(*q)); ++q, ++digits) {
          seconds = seconds * 10 + (*q - '0');
          if (seconds > DIS_UPNP_LOCATION_MAX_MAX_AGE_S) seconds = DIS_UPNP_LOCATION_MAX_MAX_AGE_S + 1;  // no overflow
        }
        return digits > 0 ? static_cast<int32_t>(seconds) : -1;
      }
    }
    while (p < end && *p != ',') ++p;  // the next directive
  }
  return -1;
}
