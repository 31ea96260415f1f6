// TDisBase: the holder of one instance of every protocol engine and of the
// timer engine, created and deleted in a fixed order; the host drives the
// engines through it and gives each its resume callback.
#pragma once

#include <cstdint>

#include "dis/base/dis_timer.h"
#include "dis/base/neighbor_snapshot.h"
#include "dis/base/probe_budget.h"
#include "dis/proto/arp_engine.h"
#include "dis/proto/ftp_engine.h"
#include "dis/proto/http_engine.h"
#include "dis/proto/icmp_engine.h"
#include "dis/proto/markup_parser.h"
#include "dis/proto/nbns_engine.h"
#include "dis/proto/net_broadcast_engine.h"
#include "dis/proto/packet_parser.h"
#include "dis/proto/packet_reader.h"
#include "dis/proto/port_scan_engine.h"
#include "dis/proto/snmp_engine.h"
#include "dis/proto/ssdp_engine.h"
#include "dis/proto/telnet_engine.h"

struct TDisBase {
  TDisTimer* timer;
  TDisHttp* http;
  TDisSnmp* snmp;
  TDisNbns* nbns;
  TDisSsdp* ssdp;
  TDisIcmp* icmp;
  TDisArp* arp;
  TDisTelnet* telnet;
  TDisFtp* ftp;
  TDisPacketReader* packetReader;
  TDisPacketParser* packetParser;
  TDisMarkupLangParser* markupLangParser;
  TDisNetBroadcast* netBroadcast;
  TDisPortScanner* portScanner;
  TDisProbeBudget probeBudget;  // shared by every engine that sends probes
  TDisNeighborSnapshot neighbors;  // the kernel's IPv6 neighbour table as last read, for every reader
};

// A new holder with every engine, or null (the failed constructor logged at
// ERROR, the engines already made deleted again).
TDisBase* DisBase_New();
// Creates the engines in order: timer, HTTP, SNMP, NBNS, SSDP, packet reader,
// packet parser, markup parser, broadcast, port scanner, ICMP, ARP, FTP, Telnet.
bool TDisBase_Initialize(TDisBase* base);
// Deletes the engines in the reverse order; pending tasks are dropped without
// completion calls.
void TDisBase_Finalize(TDisBase* base);
void TDisBase_Delete(TDisBase* base);

// KEX_E_OK, -1 (ERROR "TDisPacketReader_Open"), or KEX_E_INVAL.
KEX_RESULT TDisBase_OpenPacketReader(TDisBase* base, const char* deviceName);
// Reads one frame and hands it to the packet parser; the read result.
int32_t TDisBase_ReadPacket(TDisBase* base);

KEX_RESULT TDisBase_SetTimerResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data);
KEX_RESULT TDisBase_SetHttpResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data);
KEX_RESULT TDisBase_SetSnmpResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data);
KEX_RESULT TDisBase_SetNbnsResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data);
KEX_RESULT TDisBase_SetSsdpResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data);
KEX_RESULT TDisBase_SetIcmpResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data);
KEX_RESULT TDisBase_SetArpResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data);
KEX_RESULT TDisBase_SetTelnetResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data);
KEX_RESULT TDisBase_SetFtpResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data);
KEX_RESULT TDisBase_SetPacketParserResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data);
KEX_RESULT TDisBase_SetMarkupLangParserResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data);
KEX_RESULT TDisBase_SetNetBroadcastResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data);
KEX_RESULT TDisBase_SetPortScannerResumeCallback(TDisBase* base, TDisResumeCallback callback, void* data);

// Failure injection for tests: the constructor at position `step` (0 = timer,
// 1 = HTTP, ... 13 = Telnet, in creation order) fails as if out of memory;
// -1 turns it off.
void DisBase_FailCreationAtForTest(int32_t step);
