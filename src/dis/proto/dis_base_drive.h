// The host drive of a TDisBase: each engine gets one host timer (100 to 113)
// that its resume callback arms and that re-arms itself while the engine has
// work, so one thread drives every engine through a TDisHost. The packet read
// is driven by the capture's descriptor (watch 106): each time frames wait, one
// batch of them is read; where there is no descriptor, a short timer reads.
#pragma once

#include <cstdint>

#include "dis/base/host_drive.h"
#include "dis/proto/dis_base.h"

enum TDisHostTimer : int32_t {
  DIS_HOST_TIMER_TIMER = 100,
  DIS_HOST_TIMER_HTTP = 101,
  DIS_HOST_TIMER_SNMP = 102,
  DIS_HOST_TIMER_NBNS = 103,
  DIS_HOST_TIMER_SSDP = 104,
  DIS_HOST_TIMER_ICMP = 105,
  DIS_HOST_TIMER_READ_PACKET = 106,
  DIS_HOST_TIMER_PACKET_PARSER = 107,
  DIS_HOST_TIMER_MARKUP = 108,
  DIS_HOST_TIMER_BROADCAST = 109,
  DIS_HOST_TIMER_PORT_SCANNER = 110,
  DIS_HOST_TIMER_ARP = 111,
  DIS_HOST_TIMER_TELNET = 112,
  DIS_HOST_TIMER_FTP = 113,
};

enum : uint32_t {
  DIS_HOST_RESUME_DELAY_MS = 100,
  DIS_HOST_READ_POLL_MS = 10,  // the packet read's timer where no descriptor wakes it
};

struct TDisBaseDrive;

// Sets every resume callback of `base` so that it arms its timer on `host`
// (0 ms for the timer engine, 100 ms otherwise). Both must outlive the drive.
TDisBaseDrive* DisBaseDrive_New(TDisBase* base, TDisHost* host);
// Starts the packet read: watches the reader's descriptor (watch 106) and arms
// timer 106 at once for the first batch; call after the reader is opened. Reads
// stop for good after an end of capture or a failed read.
void TDisBaseDrive_StartPacketRead(TDisBaseDrive* drive);
// Disarms every timer of the drive and clears the resume callbacks of `base`.
void TDisBaseDrive_Delete(TDisBaseDrive* drive);
// Number of timer firings so far, for tests and benchmarks.
uint64_t TDisBaseDrive_FireCount(const TDisBaseDrive* drive);
