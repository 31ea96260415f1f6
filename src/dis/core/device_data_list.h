// TDisDeviceDataList: everything the Discovery library reported about each device,
// collected from the passive service's events, and its rendering as the
// device-data-list XML document (a delta: only entries changed since the last one).
#pragma once

#include <cstdint>

#include "dis/base/charset_detector.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"
#include "dis/core/device_data_list_map.h"
#include "dis/mgr/dis_data.h"

// The document's "version" attribute on its root (a document without one is
// version 1):
//   1  nwinfo; per entry dhcp (options 12 and 60), nbns, portscan, smb, snmp,
//      upnp, telnet, ssh, ftp, http.
//   2  adds DHCP options 55 (the parameter request list, "1,3,6,15") and 57
//      (the maximum message size) to "dhcp", and after "http":
//        <mdns><hostname>NAME.local</hostname>
//              <services type="array"><service type="_ipp._tcp" name="INSTANCE"/>...
//              </services><txts type="array"><txt key="ty">VALUE</txt>...</txts></mdns>
//        <wsd><types>wsdp:Device pub:Computer</types>
//             <elements type="array"><element name="FriendlyName">VALUE</element>...
//             </elements></wsd>
// A reader of version 1 skips the elements it does not know. New children go
// after the last one of the latest version, with a new version number.
enum : int32_t { DIS_DEVICE_DATA_LIST_VERSION = 2 };

struct TDisDeviceDataList {
  TDisDeviceDataListMap map;
  TNetAddr* localAddr;   // owned copy, or null
  TNetAddr* subnetMask;  // owned copy, or null
  TCharsetDetector* detector;
  bool enableFormat;  // indent the document
};

// New empty list, or null ("memory shortage.", "TDisDeviceDataListMap_Initialize",
// "CharsetDetector_New").
TDisDeviceDataList* DisDeviceDataList_New();
// Frees addresses, detector, entries and every record they hold.
void TDisDeviceDataList_Delete(TDisDeviceDataList* self);

// Store a copy of the address / mask, or clear it when given null. KEX_E_INVAL
// (old value kept) for an address that is neither IPv4 nor IPv6.
KEX_RESULT TDisDeviceDataList_SetLocalAddr(TDisDeviceDataList* self, const TNetAddr* addr);
KEX_RESULT TDisDeviceDataList_SetSubnetMask(TDisDeviceDataList* self, const TNetAddr* mask);
KEX_RESULT TDisDeviceDataList_SetEnableFormat(TDisDeviceDataList* self, bool enable);

// Device found: a new changed entry for `ip` with `mac`; an existing entry is
// left as it is (its MAC too). KEX_E_INVAL for null arguments; KEX_E_GENERIC
// when the IP is neither IPv4 nor IPv6 or the entry cannot be added.
KEX_RESULT TDisDeviceDataList_CreateEntry(TDisDeviceDataList* self, const TNetAddr* ip, const uint8_t mac[6]);
// Device data notified: stores a copy of `data` in the entry of `ip`, creating
// the entry with `mac` when there is none (`mac` may be null only when the entry
// exists). The result of storing the copy (see TDisDeviceDataListMapEntry_SetData).
KEX_RESULT TDisDeviceDataList_SetEntryData(TDisDeviceDataList* self, const TNetAddr* ip, const uint8_t mac[6],
                                           const TDisData* data);
// Device lost: deletes the entry's record copies except its UPnP list and marks it
// changed; the entry stays. An unknown IP logs "not found" and gives KEX_E_OK.
KEX_RESULT TDisDeviceDataList_DeleteEntry(TDisDeviceDataList* self, const TNetAddr* ip);

// Renders every changed entry as one UTF-8 XML document into a new TString (*xml,
// the caller deletes it) and marks those entries unchanged.
//   KEX_E_OK; KEX_E_INVAL ("address info is not set.") without local address or
//   mask; KEX_E_NOTFOUND when no entry changed; another failure code when the
//   document could not be built (entries then stay changed). No output on failure.
KEX_RESULT TDisDeviceDataList_MakeXML(TDisDeviceDataList* self, TString** xml);

// A device text in UTF-8: the charset detector's guess over the text repeated to
// at least 256 bytes, then conversion of the text itself. "" for empty text; null
// (logged) when detection or conversion fails.
TString* TDisDeviceDataList_MakeUTF8String0(TDisDeviceDataList* self, const char* bytes, int32_t length);
