// The facts of one mDNS/DNS-SD response, added to the record of the device that
// sent it: service types, instances, host name and the TXT keys that name a
// model or maker. Names the response points at without describing them (a
// service type's instances, an instance without SRV or TXT) are handed to a
// callback so that the manager can ask for them.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/mgr/dis_data_mdns.h"
#include "dis/proto/dns_message.h"

// A name worth a question of the given type (KEX_DNS_TYPE_PTR for a service
// type's instances, SRV and TXT for an instance).
typedef void (*TDisMdnsAskCallback)(const TDnsName* name, uint16_t type, void* context);

// Adds what a DNS response tells about the device at self's IP. A query (its
// known answers describe other devices) and records that go away (TTL 0) add
// nothing. ask may be null. KEX_E_OK for a response (its well-formed records
// used), KEX_E_IGNORED for a query, KEX_E_INVAL when the bytes are no DNS message.
KEX_RESULT DisMdnsData_AddMessage(TDisMdnsData* self, const uint8_t* message, int32_t length,
                                  TDisMdnsAskCallback ask, void* context);

// True for a TXT key that names a model or maker ("md", "ty", "usb_MFG" ...), without case.
bool DisMdns_IsModelKey(const char* key, int32_t length);
