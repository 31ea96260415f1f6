// TDisNeighborSnapshot: one reading of the kernel's IPv6 neighbour table kept
// for every reader of the engine holder.
#include "dis/base/neighbor_snapshot.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"

namespace {

bool Allocate(TDisNeighborSnapshot* self) {
  if (self->entries != nullptr) return true;
  self->entries = static_cast<TKexNeighbor*>(std::calloc(KEX_NEIGHBOR_TABLE_LIMIT, sizeof(TKexNeighbor)));
  if (self->entries == nullptr) KEX_LOG(KEX_LOG_FATAL, "TDisNeighborSnapshot_Read", "memory shortage.");
  return self->entries != nullptr;
}

bool NameFits(const char* nicId) {
  return nicId != nullptr && std::strlen(nicId) < static_cast<size_t>(DIS_NEIGHBOR_SNAPSHOT_NAME_MAX);
}

void Stamp(TDisNeighborSnapshot* self, const char* nicId, uint32_t now) {
  std::strcpy(self->nicId, nicId);  // length checked by NameFits
  self->readTick = now;
  ++self->generation;
  if (self->generation == 0) self->generation = 1;  // 0 means "never read"
}

}  // namespace

void TDisNeighborSnapshot_Initialize(TDisNeighborSnapshot* self) {
  if (self != nullptr) *self = TDisNeighborSnapshot{};
}

void TDisNeighborSnapshot_Finalize(TDisNeighborSnapshot* self) {
  if (self == nullptr) return;
  std::free(self->entries);
  *self = TDisNeighborSnapshot{};
}

KEX_RESULT TDisNeighborSnapshot_Read(TDisNeighborSnapshot* self, const char* nicId, uint32_t now) {
  if (self == nullptr || !NameFits(nicId)) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborSnapshot_Read", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (!Allocate(self)) return KEX_E_NOMEM;
  const int count = kexNeighborTablePeer(nicId, self->entries, KEX_NEIGHBOR_TABLE_LIMIT);
  if (count < 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborSnapshot_Read", "the kernel's neighbour table could not be read.");
    return KEX_E_GENERIC;
  }
  self->count = count;
  Stamp(self, nicId, now);
  return KEX_E_OK;
}

KEX_RESULT TDisNeighborSnapshot_Put(TDisNeighborSnapshot* self, const char* nicId, const TKexNeighbor* entries,
                                    int32_t count, uint32_t now) {
  if (self == nullptr || !NameFits(nicId) || count < 0 || (count > 0 && entries == nullptr)) {
    KEX_LOG(KEX_LOG_WARN, "TDisNeighborSnapshot_Put", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (!Allocate(self)) return KEX_E_NOMEM;
  self->count = count < KEX_NEIGHBOR_TABLE_LIMIT ? count : KEX_NEIGHBOR_TABLE_LIMIT;
  if (self->count > 0) std::memcpy(self->entries, entries, sizeof(TKexNeighbor) * static_cast<size_t>(self->count));
  Stamp(self, nicId, now);
  return KEX_E_OK;
}

bool TDisNeighborSnapshot_IsNewer(const TDisNeighborSnapshot* self, const char* nicId, uint32_t generation) {
  return self != nullptr && nicId != nullptr && self->generation != 0 && self->generation != generation &&
         std::strcmp(self->nicId, nicId) == 0;
}
