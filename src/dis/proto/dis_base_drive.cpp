// The table of host timers: per engine its identifier, its resume setter and
// the step that calls its progress operation once and decides the re-arm delay.
// The packet read is also woken by the capture's descriptor: each time it polls
// readable, one bounded batch of frames is read.
#include "dis/proto/dis_base_drive.h"

#include <new>

namespace {

// The re-arm delay after one progress call, or -1 to leave the timer disarmed.
typedef int64_t (*TDriveStep)(TDisBase* base);
typedef KEX_RESULT (*TResumeSetter)(TDisBase* base, TDisResumeCallback callback, void* data);

int64_t WhileBlocked(KEX_RESULT rc) { return rc == KEX_E_WOULDBLOCK ? int64_t{DIS_HOST_RESUME_DELAY_MS} : -1; }

struct TDriveEntry {
  int32_t id;
  TResumeSetter setResume;  // null: armed by the host itself
  TDriveStep step;
  uint32_t resumeDelay;
};

const TDriveEntry kEntries[] = {
    {DIS_HOST_TIMER_TIMER, TDisBase_SetTimerResumeCallback,
     [](TDisBase* b) -> int64_t {
       int32_t rc = TDisTimer_Progress(b->timer);
       return rc >= 0 ? rc : -1;  // exactly the delay to the next entry
     },
     0},
    {DIS_HOST_TIMER_HTTP, TDisBase_SetHttpResumeCallback,
     [](TDisBase* b) { return WhileBlocked(TDisHttp_Progress(b->http)); }, DIS_HOST_RESUME_DELAY_MS},
    {DIS_HOST_TIMER_SNMP, TDisBase_SetSnmpResumeCallback,
     [](TDisBase* b) { return WhileBlocked(TDisSnmp_Progress(b->snmp)); }, DIS_HOST_RESUME_DELAY_MS},
    {DIS_HOST_TIMER_NBNS, TDisBase_SetNbnsResumeCallback,
     [](TDisBase* b) { return WhileBlocked(TDisNbns_Progress(b->nbns)); }, DIS_HOST_RESUME_DELAY_MS},
    {DIS_HOST_TIMER_SSDP, TDisBase_SetSsdpResumeCallback,
     [](TDisBase* b) { return WhileBlocked(TDisSsdp_Progress(b->ssdp)); }, DIS_HOST_RESUME_DELAY_MS},
    {DIS_HOST_TIMER_ICMP, TDisBase_SetIcmpResumeCallback,
     [](TDisBase* b) { return WhileBlocked(TDisIcmp_Progress(b->icmp)); }, DIS_HOST_RESUME_DELAY_MS},
    {DIS_HOST_TIMER_READ_PACKET, nullptr,
     [](TDisBase* b) -> int64_t {
       // No more than the parser's queue has room for: a burst waits in the
       // capture's buffer rather than pushing the oldest frames out of the queue.
       const int32_t room = KEX_PACKET_QUEUE_LIMIT - TPacketParser_QueueLength(b->packetParser->parser);
       if (room <= 0) return 0;
       const int32_t limit = room < KEX_PACKET_READ_BATCH ? room : int32_t{KEX_PACKET_READ_BATCH};
       int32_t rc = TDisPacketReader_ReadPackets(b->packetReader, limit, nullptr);
       if (rc == KEX_E_EOF || (rc < 0 && rc != KEX_E_WOULDBLOCK)) return -1;
       return rc >= 0 ? int64_t{0} : int64_t{DIS_HOST_READ_POLL_MS};  // a full batch: more may wait
     },
     0},
    {DIS_HOST_TIMER_PACKET_PARSER, TDisBase_SetPacketParserResumeCallback,
     [](TDisBase* b) -> int64_t {
       if (TDisPacketParser_Progress(b->packetParser) != KEX_E_WOULDBLOCK) return -1;
       // A backlog of more than a batch is decoded without waiting.
       const bool backlog = TPacketParser_QueueLength(b->packetParser->parser) >= KEX_PACKET_PARSE_BATCH;
       return backlog ? int64_t{0} : int64_t{DIS_HOST_RESUME_DELAY_MS};
     },
     DIS_HOST_RESUME_DELAY_MS},
    {DIS_HOST_TIMER_MARKUP, TDisBase_SetMarkupLangParserResumeCallback,
     [](TDisBase* b) { return WhileBlocked(TDisMarkupLangParser_Progress(b->markupLangParser)); },
     DIS_HOST_RESUME_DELAY_MS},
    {DIS_HOST_TIMER_BROADCAST, TDisBase_SetNetBroadcastResumeCallback,
     [](TDisBase* b) { return WhileBlocked(TDisNetBroadcast_Progress(b->netBroadcast)); }, DIS_HOST_RESUME_DELAY_MS},
    // The port scanner is paced by the probe budget and its probes' answers, not a fixed tick.
    {DIS_HOST_TIMER_PORT_SCANNER, TDisBase_SetPortScannerResumeCallback,
     [](TDisBase* b) -> int64_t {
       if (TDisPortScanner_Progress(b->portScanner) != KEX_E_WOULDBLOCK) return -1;
       return TDisPortScanner_NextDelayMs(b->portScanner);
     },
     0},
    // ARP: paced by the probe budget, so the engine names its next call (the next
    // token, reply collection or deadline); a new request starts at once.
    {DIS_HOST_TIMER_ARP, TDisBase_SetArpResumeCallback,
     [](TDisBase* b) -> int64_t {
       if (TDisArp_Progress(b->arp) != KEX_E_WOULDBLOCK) return -1;
       return TDisArp_NextWakeMs(b->arp);
     },
     0},
    {DIS_HOST_TIMER_TELNET, TDisBase_SetTelnetResumeCallback,
     [](TDisBase* b) { return WhileBlocked(TDisTelnet_Progress(b->telnet)); }, DIS_HOST_RESUME_DELAY_MS},
    {DIS_HOST_TIMER_FTP, TDisBase_SetFtpResumeCallback,
     [](TDisBase* b) { return WhileBlocked(TDisFtp_Progress(b->ftp)); }, DIS_HOST_RESUME_DELAY_MS},
};
constexpr int kEntryCount = static_cast<int>(sizeof kEntries / sizeof kEntries[0]);

}  // namespace

struct TDisBaseDriveSlot {
  TDisBaseDrive* drive;
  const TDriveEntry* entry;
};

struct TDisBaseDrive {
  TDisBase* base;
  TDisHost* host;
  TDisBaseDriveSlot slots[kEntryCount];
  uint64_t fires;
  int readPollMs;  // while the read is watched: also read this often (0: never)
};

namespace {

void Fire(TDisBaseDriveSlot* slot);

void Arm(TDisBaseDriveSlot* slot, uint32_t delay) {
  slot->drive->host->ArmTimer(slot->entry->id, delay, [slot] { Fire(slot); });
}

// After a pass of the packet read. Ended: no more reads. Watched: the watch
// wakes the next pass (it is level-triggered, so frames left behind wake it at
// once), and a timer only where the descriptor alone is not enough. Not watched:
// the timer, at once after a full batch, else after a short pause.
void AfterPacketRead(TDisBaseDriveSlot* slot, int64_t delay) {
  TDisHost* host = slot->drive->host;
  if (delay < 0) {
    host->UnwatchReadable(DIS_HOST_TIMER_READ_PACKET);
    host->DisarmTimer(DIS_HOST_TIMER_READ_PACKET);
    return;
  }
  if (host->IsWatched(DIS_HOST_TIMER_READ_PACKET)) {
    if (slot->drive->readPollMs <= 0) return;
    delay = slot->drive->readPollMs;
  }
  if (!host->IsTimerArmed(DIS_HOST_TIMER_READ_PACKET)) Arm(slot, static_cast<uint32_t>(delay));
}

// One-shot: the host has already stopped the timer; call the progress
// operation once and re-arm by the entry's rule.
void Fire(TDisBaseDriveSlot* slot) {
  ++slot->drive->fires;
  int64_t delay = slot->entry->step(slot->drive->base);
  if (slot->entry->id == DIS_HOST_TIMER_READ_PACKET) {
    AfterPacketRead(slot, delay);
    return;
  }
  if (delay >= 0 && !slot->drive->host->IsTimerArmed(slot->entry->id)) Arm(slot, static_cast<uint32_t>(delay));
}

// The engines' resume callback. The timer engine always re-arms at once (its
// earliest due time may have moved closer); the others keep an earlier arming.
void OnResume(void* data) {
  auto* slot = static_cast<TDisBaseDriveSlot*>(data);
  if (slot->entry->id == DIS_HOST_TIMER_TIMER || !slot->drive->host->IsTimerArmed(slot->entry->id))
    Arm(slot, slot->entry->resumeDelay);
}

}  // namespace

TDisBaseDrive* DisBaseDrive_New(TDisBase* base, TDisHost* host) {
  if (base == nullptr || host == nullptr) return nullptr;
  auto* drive = new (std::nothrow) TDisBaseDrive{};
  if (drive == nullptr) return nullptr;
  drive->base = base;
  drive->host = host;
  for (int i = 0; i < kEntryCount; ++i) {
    drive->slots[i] = TDisBaseDriveSlot{drive, &kEntries[i]};
    if (kEntries[i].setResume != nullptr) kEntries[i].setResume(base, OnResume, &drive->slots[i]);
  }
  return drive;
}

void TDisBaseDrive_StartPacketRead(TDisBaseDrive* drive) {
  if (drive == nullptr) return;
  for (auto& slot : drive->slots) {
    if (slot.entry->id != DIS_HOST_TIMER_READ_PACKET) continue;
    TDisBaseDriveSlot* read = &slot;
    const int fd = TDisPacketReader_SelectableFd(drive->base->packetReader, &drive->readPollMs);
    if (fd >= 0) {
      drive->host->WatchReadable(DIS_HOST_TIMER_READ_PACKET, fd, [read] { Fire(read); });
    } else {
      drive->host->UnwatchReadable(DIS_HOST_TIMER_READ_PACKET);
    }
    Arm(read, 0);  // the first pass at once
  }
}

void TDisBaseDrive_Delete(TDisBaseDrive* drive) {
  if (drive == nullptr) return;
  drive->host->UnwatchReadable(DIS_HOST_TIMER_READ_PACKET);
  for (auto& slot : drive->slots) {
    drive->host->DisarmTimer(slot.entry->id);
    if (slot.entry->setResume != nullptr) slot.entry->setResume(drive->base, nullptr, nullptr);
  }
  delete drive;
}

uint64_t TDisBaseDrive_FireCount(const TDisBaseDrive* drive) { return drive != nullptr ? drive->fires : 0; }
