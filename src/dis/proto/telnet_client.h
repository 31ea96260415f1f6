// TTelnet: one non-blocking Telnet connection whose option negotiation is done
// by libtelnet; received text and the bytes libtelnet wants sent reach the
// caller's event callback.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"

struct telnet_t;

enum TTelnetStat : int32_t {
  TELNET_STAT_OPENED = 0,
  TELNET_STAT_BINDING = 1,
  TELNET_STAT_BINDED = 2,
  TELNET_STAT_CONNECTING = 3,
  TELNET_STAT_CONNECTED = 4,
  TELNET_STAT_CLOSED = 5,
};
const char* TelnetStat_Name(int32_t stat);

enum TTelnetEvent : int32_t {
  TELNET_EVENT_RECV_DATA = 0,
  TELNET_EVENT_NEED_SEND = 1,
  TELNET_EVENT_WILL = 2,
  TELNET_EVENT_WONT = 3,
  TELNET_EVENT_DO = 4,
  TELNET_EVENT_DONT = 5,
  TELNET_EVENT_TTYPE = 6,
  TELNET_EVENT_SUBNEGOTIATION = 7,
  TELNET_EVENT_ERROR = 8,
};
const char* TelnetEvent_Name(int32_t event);
// Name of one of libtelnet's own event kinds ("TELNET_EV_DATA" ...).
const char* TelnetLibEvent_Name(int32_t type);

enum : int32_t { TELNET_CONNECT_LIMIT_MS = 5000, TELNET_READ_SIZE = 512 };

struct TTelnet;
typedef void (*TTelnetEventCallback)(int32_t event, TTelnet* telnet, const uint8_t* bytes, int32_t length,
                                     void* data);

struct TTelnet {
  telnet_t* protocol;
  int32_t stat;
  TNetAddr remoteAddr;
  uint16_t remotePort;
  TNetAddr localAddr;  // type 0: no bind
  uint16_t localPort;
  int sock;
  TTelnetEventCallback callback;
  void* callbackData;
  int32_t connectLimit;
  uint32_t connectStart;
  int32_t lastRead;
  int32_t readCapacity;
};

TTelnet* Telnet_New(const TNetAddr* remote, uint16_t port, TTelnetEventCallback callback, void* data);
bool TTelnet_Initialize(TTelnet* telnet, const TNetAddr* remote, uint16_t port, TTelnetEventCallback callback,
                        void* data);
void TTelnet_Delete(TTelnet* telnet);
void TTelnet_SetLocalAddrPort(TTelnet* telnet, const TNetAddr* local);
void TTelnet_SetState(TTelnet* telnet, int32_t stat);
// Closes the socket when one is open.
void TTelnet_Close(TTelnet* telnet);

KEX_RESULT TTelnet_Open(TTelnet* telnet);
KEX_RESULT TTelnet_Bind(TTelnet* telnet);
KEX_RESULT TTelnet_Connect(TTelnet* telnet);
// Reads up to 512 bytes into buf when readable and feeds them to libtelnet.
// Bytes read, 0 when nothing is waiting, -1 when the peer closed or the read failed.
int32_t TTelnet_Recv(TTelnet* telnet, uint8_t* buf);
