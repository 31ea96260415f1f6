// The node status query state machine: each operation is one non-blocking step
// that moves the message to its next state or leaves it to be tried again.
#include "dis/proto/nbns_message.h"

#include <unistd.h>

#include <cstdlib>
#include <new>
#include <random>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/peer_udp.h"
#include "dis/proto/nbns_datagram.h"

namespace {

const char* const kStatNames[] = {
    "NBNS_MESSAGE_STAT_CREATED",   "NBNS_MESSAGE_STAT_OPENED",    "NBNS_MESSAGE_STAT_NEED_BIND",
    "NBNS_MESSAGE_STAT_BINDING",   "NBNS_MESSAGE_STAT_NEED_SEND", "NBNS_MESSAGE_STAT_NEED_RECV",
    "NBNS_MESSAGE_STAT_RECEIVING", "NBNS_MESSAGE_STAT_RECEIVED",  "NBNS_MESSAGE_STAT_CLOSED",
    "NBNS_MESSAGE_STAT_TIMEOUT",   "NBNS_MESSAGE_STAT_ERROR",
};

bool IsIpAddr(const TNetAddr* addr) {
  return addr != nullptr && (addr->type == KEX_NETADDR_IPV4 || addr->type == KEX_NETADDR_IPV6);
}

uint16_t NextTransactionId() {
  static std::mt19937 generator{std::random_device{}()};
  return static_cast<uint16_t>(generator());
}

bool TimedOut(const TNbnsMessage* msg) {
  return static_cast<int32_t>(kexGetTickCountPeer() - msg->openTime) > msg->timeLimit;
}

enum : int { NBNS_DROPS_PER_STEP = 8 };

bool IsAnswerToUs(const TNbnsMessage* msg, const TNetAddr* from, const uint8_t* bytes, int length) {
  if (length < 2 || TNetAddr_IsEqualIP(&msg->remoteAddr, from) != 1) return false;
  const uint16_t id = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  for (int32_t i = 0; i < msg->tries && i < NBNS_TRIES; ++i)
    if (msg->sentIds[i] == id) return true;
  return false;
}

bool RetryDue(const TNbnsMessage* msg) {
  return static_cast<int32_t>(kexGetTickCountPeer() - msg->sendTime) > msg->retryInterval;
}

}  // namespace

const char* NbnsMessageStat_Name(int32_t stat) {
  if (stat < 0 || stat > NBNS_MESSAGE_STAT_ERROR) return "NBNS_MESSAGE_STAT_<Unknown>";
  return kStatNames[stat];
}

bool TNbnsMessage_Initialize(TNbnsMessage* msg, const TNetAddr* remote, const TNetAddr* local) {
  if (msg == nullptr || !IsIpAddr(remote)) {
    KEX_LOG(KEX_LOG_WARN, "TNbnsMessage_Initialize", "Invalid argument.");
    return false;
  }
  *msg = TNbnsMessage{};
  msg->remoteAddr = *remote;
  if (IsIpAddr(local)) msg->localAddr = *local;
  msg->sock = -1;
  msg->retryInterval = NBNS_RETRY_INTERVAL_MS;
  msg->stat = NBNS_MESSAGE_STAT_CREATED;
  msg->timeLimit = NBNS_TIME_LIMIT_MS;
  if (!TBuffer_Initialize(&msg->received, nullptr, 0)) {
    KEX_LOG(KEX_LOG_ERROR, "TNbnsMessage_Initialize", "TBuffer_Initialize");
    return false;
  }
  if (!TString_Initialize(&msg->workgroup, "", 0)) {
    KEX_LOG(KEX_LOG_ERROR, "TNbnsMessage_Initialize", "TString_Initialize");
    TBuffer_Finalize(&msg->received);
    return false;
  }
  if (!TString_Initialize(&msg->hostName, "", 0)) {
    KEX_LOG(KEX_LOG_ERROR, "TNbnsMessage_Initialize", "TString_Initialize");
    TString_Finalize(&msg->workgroup);
    TBuffer_Finalize(&msg->received);
    return false;
  }
  return true;
}

void TNbnsMessage_Finalize(TNbnsMessage* msg) {
  if (msg == nullptr) return;
  TNbnsMessage_Close(msg);
  TBuffer_Finalize(&msg->received);
  TString_Finalize(&msg->workgroup);
  TString_Finalize(&msg->hostName);
}

TNbnsMessage* NbnsMessage_New(const TNetAddr* remote, const TNetAddr* local) {
  auto* msg = static_cast<TNbnsMessage*>(calloc(1, sizeof(TNbnsMessage)));
  if (msg == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "NbnsMessage_New", "memory shortage.");
    return nullptr;
  }
  if (!TNbnsMessage_Initialize(msg, remote, local)) {
    free(msg);
    return nullptr;
  }
  return msg;
}

void TNbnsMessage_Delete(TNbnsMessage* msg) {
  if (msg == nullptr) return;
  TNbnsMessage_Finalize(msg);
  free(msg);
}

void TNbnsMessage_SetState(TNbnsMessage* msg, int32_t stat) {
  if (msg->stat != stat)
    KEX_LOG(KEX_LOG_INFO, "TNbnsMessage_SetState", "NBNS message state changed; [%s]->[%s]",
            NbnsMessageStat_Name(msg->stat), NbnsMessageStat_Name(stat));
  msg->stat = stat;
}

void TNbnsMessage_Close(TNbnsMessage* msg) {
  if (msg != nullptr && msg->sock >= 0) {
    close(msg->sock);
    msg->sock = -1;
  }
}

KEX_RESULT TNbnsMessage_Open(TNbnsMessage* msg) {
  if (msg == nullptr) return KEX_E_INVAL;
  if (msg->stat != NBNS_MESSAGE_STAT_CREATED) {
    KEX_LOG(KEX_LOG_ERROR, "TNbnsMessage_Open", "invalid state; [%s]", NbnsMessageStat_Name(msg->stat));
    return KEX_E_ILLSTAT;
  }
  int sock = kexUdpOpenPeer(msg->remoteAddr.type);
  if (sock < 0) {
    KEX_LOG(KEX_LOG_ERROR, "TNbnsMessage_Open", "kexUdpOpenPeer");
    TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_ERROR);
    return KEX_E_GENERIC;
  }
  msg->sock = sock;
  msg->openTime = kexGetTickCountPeer();
  TNbnsMessage_SetState(msg, IsIpAddr(&msg->localAddr) ? NBNS_MESSAGE_STAT_NEED_BIND : NBNS_MESSAGE_STAT_OPENED);
  return KEX_E_OK;
}

KEX_RESULT TNbnsMessage_Bind(TNbnsMessage* msg) {
  if (msg == nullptr) return KEX_E_INVAL;
  if (TimedOut(msg)) {
    KEX_LOG(KEX_LOG_WARN, "TNbnsMessage_Bind", "NBNS message Timedout.");
    TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_TIMEOUT);
    return KEX_E_TIMEDOUT;
  }
  switch (msg->stat) {
    case NBNS_MESSAGE_STAT_OPENED:
    case NBNS_MESSAGE_STAT_NEED_BIND: {
      int rc = kexUdpBindPeer(msg->sock, &msg->localAddr, msg->localPort);
      if (rc == 0) {
        TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_NEED_SEND);
      } else if (rc == KEX_E_IOSLEEP) {
        TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_BINDING);
      } else {
        KEX_LOG(KEX_LOG_ERROR, "TNbnsMessage_Bind", "kexUdpBindPeer");
        TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_ERROR);
        return KEX_E_GENERIC;
      }
      return KEX_E_OK;
    }
    case NBNS_MESSAGE_STAT_BINDING: {
      int rc = kexUdpCanReadWritePeer(msg->sock, 2);
      if (rc < 0) {
        KEX_LOG(KEX_LOG_ERROR, "TNbnsMessage_Bind", "kexUdpCanReadWritePeer");
        TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_ERROR);
        return KEX_E_GENERIC;
      }
      if (rc == 2) TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_NEED_SEND);
      return KEX_E_OK;
    }
    default:
      KEX_LOG(KEX_LOG_ERROR, "TNbnsMessage_Bind", "invalid stat; [%s]", NbnsMessageStat_Name(msg->stat));
      return KEX_E_ILLSTAT;
  }
}

KEX_RESULT TNbnsMessage_SendRequest(TNbnsMessage* msg) {
  if (msg == nullptr) return KEX_E_INVAL;
  if (msg->stat != NBNS_MESSAGE_STAT_OPENED && msg->stat != NBNS_MESSAGE_STAT_NEED_SEND) {
    KEX_LOG(KEX_LOG_ERROR, "TNbnsMessage_SendRequest", "invalid state; [%s]", NbnsMessageStat_Name(msg->stat));
    return KEX_E_ILLSTAT;
  }
  uint8_t datagram[NBNS_REQUEST_SIZE];
  const uint16_t transactionId = NextTransactionId();
  int length = NbnsMessage_MakeDataGram(datagram, sizeof datagram, transactionId);
  if (length != NBNS_REQUEST_SIZE) {
    KEX_LOG(KEX_LOG_ERROR, "TNbnsMessage_SendRequest", "NbnsMessage_MakeDataGram");
    TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_ERROR);
    return KEX_E_GENERIC;
  }
  int sent = kexUdpSendToPeer(msg->sock, datagram, length, &msg->remoteAddr, NBNS_PORT);
  if (sent == length) {
    msg->transactionId = transactionId;
    if (msg->tries < NBNS_TRIES) msg->sentIds[msg->tries] = transactionId;
    msg->tries++;
    msg->sendTime = kexGetTickCountPeer();
    TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_NEED_RECV);
    return KEX_E_OK;
  }
  if (sent == KEX_E_IOSLEEP) return KEX_E_WOULDBLOCK;
  KEX_LOG(KEX_LOG_ERROR, "TNbnsMessage_SendRequest", "kexUdpSendToPeer; [%d]", sent);
  TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_ERROR);
  return KEX_E_GENERIC;
}

namespace {

// Nothing answered yet: keep waiting, send the request again, or give up.
KEX_RESULT NoAnswerYet(TNbnsMessage* msg) {
  if (!RetryDue(msg)) {
    TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_RECEIVING);
    return KEX_E_WOULDBLOCK;
  }
  if (msg->tries < NBNS_TRIES) {
    KEX_LOG(KEX_LOG_INFO, "TNbnsMessage_RecvResponse", "NBNS request unanswered; sent again. tries=[%d]", msg->tries);
    TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_NEED_SEND);
    return KEX_E_WOULDBLOCK;
  }
  KEX_LOG(KEX_LOG_INFO, "TNbnsMessage_RecvResponse", "NBNS message Timedout.");
  TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_TIMEOUT);
  return KEX_E_TIMEDOUT;
}

}  // namespace

KEX_RESULT TNbnsMessage_RecvResponse(TNbnsMessage* msg) {
  if (msg == nullptr) return KEX_E_INVAL;
  if (TimedOut(msg)) {
    KEX_LOG(KEX_LOG_INFO, "TNbnsMessage_RecvResponse", "NBNS message Timedout.");
    TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_TIMEOUT);
    return KEX_E_TIMEDOUT;
  }
  if (msg->stat != NBNS_MESSAGE_STAT_NEED_RECV && msg->stat != NBNS_MESSAGE_STAT_RECEIVING) {
    TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_ERROR);
    return KEX_E_ILLSTAT;
  }
  int ready = kexUdpCanReadWritePeer(msg->sock, 1);
  if (ready < 0) {
    KEX_LOG(KEX_LOG_ERROR, "TNbnsMessage_RecvResponse", "kexUdpCanReadWritePeer");
    TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_ERROR);
    return KEX_E_GENERIC;
  }
  if (ready != 1) return NoAnswerYet(msg);
  uint8_t buf[NBNS_RECV_SIZE];
  int n = KEX_E_IOSLEEP;
  // Datagrams from other hosts, or stale and forged ones without our
  // transaction id, are read and dropped; a few per step, so that a flood
  // cannot keep the step busy.
  for (int tries = 0; tries < NBNS_DROPS_PER_STEP; ++tries) {
    TNetAddr from{};
    n = kexUdpRecvFromPeer(msg->sock, buf, sizeof buf, &from, nullptr);
    if (n < 0 || IsAnswerToUs(msg, &from, buf, n)) break;
    n = KEX_E_IOSLEEP;
  }
  if (n == KEX_E_IOSLEEP) return NoAnswerYet(msg);
  // A refused port (ICMP unreachable) or a failed read ends the query like a bad answer.
  if (n < 0 || !TBuffer_Append(&msg->received, buf, n) || TNbnsMessage_ParseMessage(msg) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TNbnsMessage_RecvResponse", "TNbnsMessage_ParseMessage");
    TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_ERROR);
    return KEX_E_GENERIC;
  }
  TNbnsMessage_SetState(msg, NBNS_MESSAGE_STAT_RECEIVED);
  return KEX_E_OK;
}

KEX_RESULT TNbnsMessage_ParseMessage(TNbnsMessage* msg) {
  if (msg == nullptr) return KEX_E_INVAL;
  TNbnsAnswer answer;
  if (!NbnsMessage_ParseAnswer(msg->received.data, static_cast<size_t>(msg->received.size), &answer))
    return KEX_E_GENERIC;
  if (!TString_SetSS(&msg->workgroup, answer.workgroup.data(), static_cast<int32_t>(answer.workgroup.size())) ||
      !TString_SetSS(&msg->hostName, answer.hostName.data(), static_cast<int32_t>(answer.hostName.size()))) {
    KEX_LOG(KEX_LOG_ERROR, "TNbnsMessage_ParseMessage", "TString_SetSS");
    return KEX_E_GENERIC;
  }
  msg->numberOfNames = answer.numberOfNames;
  return KEX_E_OK;
}

KEX_RESULT TNbnsMessage_GetRemoteAddr(const TNbnsMessage* msg, TNetAddr* destination) {
  if (msg == nullptr || destination == nullptr) return KEX_E_INVAL;
  *destination = msg->remoteAddr;
  return KEX_E_OK;
}

const TString* TNbnsMessage_GetWorkGroup(const TNbnsMessage* msg) { return msg ? &msg->workgroup : nullptr; }
const TString* TNbnsMessage_GetHostName(const TNbnsMessage* msg) { return msg ? &msg->hostName : nullptr; }
int32_t TNbnsMessage_GetNumberOfNames(const TNbnsMessage* msg) { return msg ? msg->numberOfNames : 0; }
