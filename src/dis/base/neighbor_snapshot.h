// TDisNeighborSnapshot: the last reading of an interface's IPv6 neighbour table,
// held by the engine holder so that the two core libraries that share it do
// not both ask the kernel: the one that probes reads the table and leaves the
// reading here; the other takes each new reading by its generation.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/peer_neighbor.h"

enum : int32_t {
  DIS_NEIGHBOR_SNAPSHOT_NAME_MAX = 64,  // bytes of the interface's NIC ID kept
};

struct TDisNeighborSnapshot {
  TKexNeighbor* entries;  // KEX_NEIGHBOR_TABLE_LIMIT of them, allocated at the first reading
  int32_t count;
  uint32_t generation;  // 0 until the first reading; grows by one per reading
  uint32_t readTick;    // the clock at the last reading
  char nicId[DIS_NEIGHBOR_SNAPSHOT_NAME_MAX];  // the interface read
};

void TDisNeighborSnapshot_Initialize(TDisNeighborSnapshot* self);
void TDisNeighborSnapshot_Finalize(TDisNeighborSnapshot* self);
// Reads the interface's table now (at clock value `now`) into the snapshot:
// KEX_E_OK, KEX_E_NOMEM, KEX_E_INVAL (a NIC ID too long or missing) or
// KEX_E_GENERIC when the kernel's table cannot be read (the last reading stays).
KEX_RESULT TDisNeighborSnapshot_Read(TDisNeighborSnapshot* self, const char* nicId, uint32_t now);
// Puts a reading made elsewhere in place (a test's table, or a read of another
// kind): at most KEX_NEIGHBOR_TABLE_LIMIT entries are kept.
KEX_RESULT TDisNeighborSnapshot_Put(TDisNeighborSnapshot* self, const char* nicId, const TKexNeighbor* entries,
                                    int32_t count, uint32_t now);
// Whether a reading of the interface newer than `generation` is there.
bool TDisNeighborSnapshot_IsNewer(const TDisNeighborSnapshot* self, const char* nicId, uint32_t generation);
