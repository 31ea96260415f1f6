// The Telnet connection steps and the bridge from libtelnet's events to ours.
#include "dis/proto/telnet_client.h"

#include <cstddef>
// libtelnet.h uses size_t without including its definition.
#include <libtelnet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/peer_tcp.h"
#include "dis/base/peer_udp.h"

namespace {

const char* const kStatNames[] = {"TELNET_STAT_OPENED",     "TELNET_STAT_BINDING",   "TELNET_STAT_BINDED",
                                  "TELNET_STAT_CONNECTING", "TELNET_STAT_CONNECTED", "TELNET_STAT_CLOSED"};
const char* const kEventNames[] = {"TELNET_EVENT_RECV_DATA", "TELNET_EVENT_NEED_SEND", "TELNET_EVENT_WILL",
                                   "TELNET_EVENT_WONT",      "TELNET_EVENT_DO",        "TELNET_EVENT_DONT",
                                   "TELNET_EVENT_TTYPE",     "TELNET_EVENT_SUBNEGOTIATION", "TELNET_EVENT_ERROR"};
const char* const kLibEventNames[] = {
    "TELNET_EV_DATA",     "TELNET_EV_SEND",  "TELNET_EV_IAC",     "TELNET_EV_WILL",    "TELNET_EV_WONT",
    "TELNET_EV_DO",       "TELNET_EV_DONT",  "TELNET_EV_SUBNEGOTIATION", "TELNET_EV_COMPRESS", "TELNET_EV_ZMP",
    "TELNET_EV_TTYPE",    "TELNET_EV_ENVIRON", "TELNET_EV_MSSP",  "TELNET_EV_WARNING", "TELNET_EV_ERROR"};

// What we offer and what we ask of the peer, option by option.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_COMPRESS2, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_MSSP, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

bool IsIpAddr(const TNetAddr* addr) {
  return addr != nullptr && (addr->type == KEX_NETADDR_IPV4 || addr->type == KEX_NETADDR_IPV6);
}

void Raise(TTelnet* telnet, int32_t event, const void* bytes, size_t length) {
  if (telnet->callback != nullptr)
    telnet->callback(event, telnet, static_cast<const uint8_t*>(bytes), static_cast<int32_t>(length),
                     telnet->callbackData);
}

void Telnet_EventHandler(telnet_t* protocol, telnet_event_t* ev, void* data) {
  auto* telnet = static_cast<TTelnet*>(data);
  KEX_LOG(KEX_LOG_INFO, "Telnet_EventHandler", "ev=[%s]", TelnetLibEvent_Name(ev->type));
  switch (ev->type) {
    case TELNET_EV_DATA:
      Raise(telnet, TELNET_EVENT_RECV_DATA, ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_SEND:
      Raise(telnet, TELNET_EVENT_NEED_SEND, ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_WILL:
      Raise(telnet, TELNET_EVENT_WILL, &ev->neg.telopt, 1);
      break;
    case TELNET_EV_WONT:
      Raise(telnet, TELNET_EVENT_WONT, &ev->neg.telopt, 1);
      break;
    case TELNET_EV_DO:
      Raise(telnet, TELNET_EVENT_DO, &ev->neg.telopt, 1);
      break;
    case TELNET_EV_DONT:
      Raise(telnet, TELNET_EVENT_DONT, &ev->neg.telopt, 1);
      break;
    case TELNET_EV_SUBNEGOTIATION:
      Raise(telnet, TELNET_EVENT_SUBNEGOTIATION, ev->sub.buffer, ev->sub.size);
      break;
    case TELNET_EV_TTYPE:
      // We have no terminal to name: answer an empty terminal type.
      if (ev->ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(protocol, "");
      Raise(telnet, TELNET_EVENT_TTYPE, nullptr, 0);
      break;
    default:
      break;
  }
}

}  // namespace

const char* TelnetStat_Name(int32_t stat) {
  return stat >= 0 && stat <= TELNET_STAT_CLOSED ? kStatNames[stat] : "TELNET_STAT_<Unknown>";
}
const char* TelnetEvent_Name(int32_t event) {
  return event >= 0 && event <= TELNET_EVENT_ERROR ? kEventNames[event] : "TELNET_EVENT_<Unknown>";
}
const char* TelnetLibEvent_Name(int32_t type) {
  return type >= 0 && type <= TELNET_EV_ERROR ? kLibEventNames[type] : "TELNET_EV_<Unknown>";
}

bool TTelnet_Initialize(TTelnet* telnet, const TNetAddr* remote, uint16_t port, TTelnetEventCallback callback,
                        void* data) {
  if (telnet == nullptr || remote == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TTelnet_Initialize", "invalid argument.");
    return false;
  }
  if (!IsIpAddr(remote)) {
    KEX_LOG(KEX_LOG_WARN, "TTelnet_Initialize", "invalid address type.");
    return false;
  }
  *telnet = TTelnet{};
  telnet->remoteAddr = *remote;
  telnet->remotePort = port;
  telnet->sock = -1;
  telnet->callback = callback;
  telnet->callbackData = data;
  telnet->connectLimit = TELNET_CONNECT_LIMIT_MS;
  telnet->readCapacity = TELNET_READ_SIZE;
  telnet->stat = TELNET_STAT_CLOSED;
  telnet->protocol = telnet_init(kOptions, Telnet_EventHandler, 0, telnet);
  if (telnet->protocol == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TTelnet_Initialize", "telnet_init");
    return false;
  }
  return true;
}

TTelnet* Telnet_New(const TNetAddr* remote, uint16_t port, TTelnetEventCallback callback, void* data) {
  auto* telnet = static_cast<TTelnet*>(calloc(1, sizeof(TTelnet)));
  if (telnet == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "Telnet_New", "memory shortage.");
    return nullptr;
  }
  if (!TTelnet_Initialize(telnet, remote, port, callback, data)) {
    free(telnet);
    return nullptr;
  }
  return telnet;
}

void TTelnet_Delete(TTelnet* telnet) {
  if (telnet == nullptr) return;
  TTelnet_Close(telnet);
  if (telnet->protocol != nullptr) telnet_free(telnet->protocol);
  free(telnet);
}

void TTelnet_SetLocalAddrPort(TTelnet* telnet, const TNetAddr* local) {
  if (telnet == nullptr || local == nullptr) return;
  telnet->localAddr = *local;
  telnet->localPort = 0;
}

void TTelnet_SetState(TTelnet* telnet, int32_t stat) {
  if (telnet->stat != stat)
    KEX_LOG(KEX_LOG_INFO, "TTelnet_SetState", "state changed; [%s]->[%s]", TelnetStat_Name(telnet->stat),
            TelnetStat_Name(stat));
  else
    KEX_LOG(KEX_LOG_INFO, "TTelnet_SetState", "state not changed; [%s]", TelnetStat_Name(stat));
  telnet->stat = stat;
}

void TTelnet_Close(TTelnet* telnet) {
  if (telnet != nullptr && telnet->sock >= 0) {
    close(telnet->sock);
    telnet->sock = -1;
  }
}

KEX_RESULT TTelnet_Open(TTelnet* telnet) {
  if (telnet == nullptr) return KEX_E_INVAL;
  if (telnet->stat != TELNET_STAT_CLOSED) {
    KEX_LOG(KEX_LOG_ERROR, "TTelnet_Open", "invalid stat; stat=[%s]", TelnetStat_Name(telnet->stat));
    return KEX_E_ILLSTAT;
  }
  int sock = kexTcpServerOpenPeer(telnet->remoteAddr.type);
  if (sock < 0) {
    KEX_LOG(KEX_LOG_ERROR, "TTelnet_Open", "kexTcpServerOpenPeer");
    return KEX_E_GENERIC;
  }
  telnet->sock = sock;
  TTelnet_SetState(telnet, TELNET_STAT_OPENED);
  return KEX_E_OK;
}

KEX_RESULT TTelnet_Bind(TTelnet* telnet) {
  if (telnet == nullptr) return KEX_E_INVAL;
  switch (telnet->stat) {
    case TELNET_STAT_OPENED: {
      if (!IsIpAddr(&telnet->localAddr)) {  // no local address given: the system chooses
        TTelnet_SetState(telnet, TELNET_STAT_BINDED);
        return KEX_E_OK;
      }
      int rc = kexTcpBindPeer(telnet->sock, &telnet->localAddr, telnet->localPort);
      if (rc == 0) {
        TTelnet_SetState(telnet, TELNET_STAT_BINDED);
        return KEX_E_OK;
      }
      if (rc == KEX_E_IOSLEEP) {
        TTelnet_SetState(telnet, TELNET_STAT_BINDING);
        return rc;
      }
      KEX_LOG(KEX_LOG_ERROR, "TTelnet_Bind", "kexTcpBindPeer; ecode=[%s]", Kex_ErrorCodeName(rc));
      return rc;
    }
    case TELNET_STAT_BINDING:
      TTelnet_SetState(telnet, TELNET_STAT_BINDED);
      return KEX_E_OK;
    default:
      KEX_LOG(KEX_LOG_ERROR, "TTelnet_Bind", "invalid state; stat=[%s]", TelnetStat_Name(telnet->stat));
      return KEX_E_ILLSTAT;
  }
}

KEX_RESULT TTelnet_Connect(TTelnet* telnet) {
  if (telnet == nullptr) return KEX_E_INVAL;
  switch (telnet->stat) {
    case TELNET_STAT_OPENED:
    case TELNET_STAT_BINDED: {
      telnet->connectStart = kexGetTickCountPeer();
      int rc = kexTcpConnectPeer(telnet->sock, &telnet->remoteAddr, telnet->remotePort);
      if (rc == 0) {
        TTelnet_SetState(telnet, TELNET_STAT_CONNECTED);
        return KEX_E_OK;
      }
      if (rc == KEX_E_IOSLEEP) {
        TTelnet_SetState(telnet, TELNET_STAT_CONNECTING);
        return rc;
      }
      KEX_LOG(KEX_LOG_ERROR, "TTelnet_Connect", "kexTcpBindPeer; ecode=[%s]", Kex_ErrorCodeName(rc));
      return rc;
    }
    case TELNET_STAT_CONNECTING: {
      if (static_cast<int32_t>(kexGetTickCountPeer() - telnet->connectStart) > telnet->connectLimit) {
        KEX_LOG(KEX_LOG_INFO, "TTelnet_Connect", "connect timeout.");
        return KEX_E_TIMEDOUT;
      }
      int rc = kexTcpIsConnectedPeer(telnet->sock);
      if (rc == 1) {
        TTelnet_SetState(telnet, TELNET_STAT_CONNECTED);
        return KEX_E_OK;
      }
      if (rc == KEX_E_IOSLEEP) return rc;
      KEX_LOG(KEX_LOG_ERROR, "TTelnet_Connect", "kexTcpIsConnectedPeer; ecode=[%s]", Kex_ErrorCodeName(rc));
      return rc;
    }
    default:
      KEX_LOG(KEX_LOG_ERROR, "TTelnet_Connect", "invalid state; stat=[%s]", TelnetStat_Name(telnet->stat));
      return KEX_E_ILLSTAT;
  }
}

int32_t TTelnet_Recv(TTelnet* telnet, uint8_t* buf) {
  if (telnet == nullptr || buf == nullptr) return KEX_E_INVAL;
  if (telnet->stat != TELNET_STAT_CONNECTED) {
    KEX_LOG(KEX_LOG_ERROR, "TTelnet_Recv", "invalid state; stat=[%s]", TelnetStat_Name(telnet->stat));
    return KEX_E_ILLSTAT;
  }
  int ready = kexUdpCanReadWritePeer(telnet->sock, 1);  // a readiness test for any socket
  if (ready == 0) return 0;
  ssize_t n = ready < 0 ? -1 : recv(telnet->sock, buf, static_cast<size_t>(telnet->readCapacity), 0);
  telnet->lastRead = static_cast<int32_t>(n);
  KEX_LOG(KEX_LOG_INFO, "TTelnet_Recv", "nread=[%d]", static_cast<int>(n));
  if (n < 1) return -1;
  telnet_recv(telnet->protocol, reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
  return static_cast<int32_t>(n);
}
