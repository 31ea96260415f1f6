// FTP, SSH and Telnet banner records: one implementation over TDisBannerData.
#include "dis/mgr/dis_data_banner.h"

#include "dis/mgr/dis_data_util.h"

namespace {

bool NeverEqual(const TDisData*, const TDisData*) { return false; }

void BannerDelete(TDisData* s) {
  auto* self = static_cast<TDisBannerData*>(s);
  TStringList_MakeEmpty(&self->items);
  std::free(self);
}

template <typename T>
TDisData* BannerCopyOp(const TDisData* s);

// A record of kind `type` for ip, or null (logged under `function`).
template <typename T>
T* BannerNew(const TNetAddr* ip, int32_t type, const char* function) {
  if (ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, function, "Invalid argument.");
    return nullptr;
  }
  T* self = DisData_Alloc<T>(function);
  if (self == nullptr) return nullptr;
  TDisData_Initialize(self, type, BannerCopyOp<T>, BannerDelete, NeverEqual);
  self->ip = *ip;
  TStringList_Initialize(&self->items);
  return self;
}

template <typename T>
T* BannerCopy(const T* src, const char* function) {
  if (src == nullptr) {
    KEX_LOG(KEX_LOG_WARN, function, "Invalid argument.");
    return nullptr;
  }
  T* copy = BannerNew<T>(&src->ip, src->type, function);
  if (copy == nullptr) return nullptr;
  if (!DisData_CopyStringList(&copy->items, &src->items, function)) {
    BannerDelete(copy);
    return nullptr;
  }
  return copy;
}

template <typename T>
TDisData* BannerCopyOp(const TDisData* s) {
  return BannerCopy<T>(static_cast<const T*>(s), "DisData_NewCP");
}

void BannerDeleteChecked(TDisBannerData* self, const char* function) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, function, "Invalid argument.");
    return;
  }
  BannerDelete(self);
}

KEX_RESULT BannerAdd(TDisBannerData* self, const char* bytes, int32_t length, const char* function) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, function, "Invalid argument.");
    return KEX_E_INVAL;
  }
  return DisData_AppendItem(&self->items, bytes, length, function);
}

KEX_RESULT BannerGetAddr(const TDisBannerData* self, TNetAddr* ip, const char* function) {
  if (self == nullptr || ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, function, "Invalid argument.");
    return KEX_E_INVAL;
  }
  *ip = self->ip;
  return KEX_E_OK;
}

const TStringList* BannerList(const TDisBannerData* self, const char* function) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, function, "Invalid argument.");
    return nullptr;
  }
  return &self->items;
}

}  // namespace

TDisFtpData* DisFtpData_New(const TNetAddr* ip) {
  return BannerNew<TDisFtpData>(ip, DIS_DATA_TYPE_FTP, "DisFtpData_New");
}
TDisFtpData* DisFtpData_NewCP(const TDisFtpData* src) { return BannerCopy(src, "DisFtpData_NewCP"); }
void TDisFtpData_Delete(TDisFtpData* self) { BannerDeleteChecked(self, "TDisFtpData_Delete"); }
KEX_RESULT TDisFtpData_AddItem(TDisFtpData* self, const char* bytes, int32_t length) {
  return BannerAdd(self, bytes, length, "TDisFtpData_AddItem");
}
const TString* TDisFtpData_GetData(const TDisFtpData* self) {
  const TStringList* list = BannerList(self, "TDisFtpData_GetData");
  if (list == nullptr) return nullptr;
  ListNode* first = TList_First(list);
  return first != nullptr ? TStringList_GetItem(list, first) : nullptr;
}
KEX_RESULT TDisFtpData_GetAddr(const TDisFtpData* self, TNetAddr* ip) {
  return BannerGetAddr(self, ip, "TDisFtpData_GetAddr");
}

TDisSshData* DisSshData_New(const TNetAddr* ip) {
  return BannerNew<TDisSshData>(ip, DIS_DATA_TYPE_SSH, "DisSshData_New");
}
TDisSshData* DisSshData_NewCP(const TDisSshData* src) { return BannerCopy(src, "DisSshData_NewCP"); }
void TDisSshData_Delete(TDisSshData* self) { BannerDeleteChecked(self, "TDisSshData_Delete"); }
KEX_RESULT TDisSshData_AddItem(TDisSshData* self, const char* bytes, int32_t length) {
  return BannerAdd(self, bytes, length, "TDisSshData_AddItem");
}
const TStringList* TDisSshData_GetBannerList(const TDisSshData* self) {
  return BannerList(self, "TDisSshData_GetBannerList");
}
KEX_RESULT TDisSshData_GetAddr(const TDisSshData* self, TNetAddr* ip) {
  return BannerGetAddr(self, ip, "TDisSshData_GetAddr");
}

TDisTelnetData* DisTelnetData_New(const TNetAddr* ip) {
  return BannerNew<TDisTelnetData>(ip, DIS_DATA_TYPE_TELNET, "DisTelnetData_New");
}
TDisTelnetData* DisTelnetData_NewCP(const TDisTelnetData* src) { return BannerCopy(src, "DisTelnetData_NewCP"); }
void TDisTelnetData_Delete(TDisTelnetData* self) { BannerDeleteChecked(self, "TDisTelnetData_Delete"); }
KEX_RESULT TDisTelnetData_AddItem(TDisTelnetData* self, const char* bytes, int32_t length) {
  return BannerAdd(self, bytes, length, "TDisTelnetData_AddItem");
}
const TStringList* TDisTelnetData_GetBannerList(const TDisTelnetData* self) {
  return BannerList(self, "TDisTelnetData_GetBannerList");
}
KEX_RESULT TDisTelnetData_TidyItemList(TDisTelnetData* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTelnetData_TidyItemList", "Invalid argument.");
    return KEX_E_INVAL;
  }
  TStringList_MakeEmpty(&self->items);
  return KEX_E_OK;
}
KEX_RESULT TDisTelnetData_GetAddr(const TDisTelnetData* self, TNetAddr* ip) {
  return BannerGetAddr(self, ip, "TDisTelnetData_GetAddr");
}
