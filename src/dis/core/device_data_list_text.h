// The two kinds of device text in the device-data-list document, made ready for
// libxml2: converted text (charset detection, then UTF-8) and text passed as
// received. Both come out as XML-safe UTF-8. Internal to the device data list.
#pragma once

#include "dis/base/tstring.h"
#include "dis/core/device_data_list.h"

// Converted text: TDisDeviceDataList_MakeUTF8String0, with characters XML cannot
// carry (control characters) replaced by U+FFFD. Null when the conversion failed.
TString* DisDeviceDataList_NewConvertedText(TDisDeviceDataList* self, const TString* text);
// Text as received: valid UTF-8 passes unchanged; anything else is converted like
// a device text, and when that fails too its bad bytes become U+FFFD. Control
// characters become U+FFFD in every case. Null only when memory is short.
TString* DisDeviceDataList_NewReceivedText(TDisDeviceDataList* self, const TString* text);
