// TDisDatagramAsker: queue, probe tokens, the poll timer and the socket.
#include "dis/mgr/datagram_asker.h"

#include <unistd.h>

#include <cstring>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/base/peer_udp.h"

namespace {

void Arm(TDisDatagramAsker* self) {
  if (self->timer != nullptr) return;
  self->timer = TDisTimer_StartTimer(self->base->timer, DIS_ASKER_POLL_MS, DisDatagramAsker_PollTimerCallback, self);
  if (self->timer == nullptr) KEX_LOG(KEX_LOG_ERROR, "TDisDatagramAsker_Arm", "TDisTimer_StartTimer; %s", self->name);
}

// Sends the questions at the head of the queue while tokens last.
void SendWaiting(TDisDatagramAsker* self) {
  while (self->queue.count > 0) {
    const uint32_t now = kexGetTickCountPeer();
    if (!TDisProbeBudget_TryTake(&self->base->probeBudget, now)) return;
    ListNode* head = TList_First(&self->queue);
    const auto* q = TGenericList_Item<TDisDatagramQuestion>(head);
    const int rc = kexUdpSendToPeer(self->sock, q->bytes, q->length, &q->to, q->port);
    if (rc == KEX_E_IOSLEEP) return;  // the socket is full: the next poll tries again
    if (rc < 0) KEX_LOG(KEX_LOG_WARN, "TDisDatagramAsker_SendWaiting", "kexUdpSendToPeer; %s", self->name);
    TGenericList_Remove(&self->queue, head);
    self->listenUntil = now + static_cast<uint32_t>(self->listenMs);
  }
}

void ReadAnswers(TDisDatagramAsker* self) {
  for (int32_t i = 0; i < DIS_ASKER_READ_BATCH && self->sock >= 0; ++i) {
    TNetAddr from{};
    uint16_t port = 0;
    const int n = kexUdpRecvFromPeer(self->sock, self->buffer, sizeof self->buffer, &from, &port);
    if (n < 0) return;  // none waits (or a failure the next poll meets again)
    if (self->answer != nullptr) self->answer(self->buffer, n, &from, port, self->context);
  }
}

}  // namespace

bool TDisDatagramAsker_Initialize(TDisDatagramAsker* self, TDisBase* base, const char* name, int32_t listenMs,
                                  int32_t sendLimit, TDisDatagramAnswerCallback answer, void* context) {
  if (self == nullptr || base == nullptr || name == nullptr || listenMs < 0 || sendLimit < 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisDatagramAsker_Initialize", "invalid argument.");
    return false;
  }
  self->base = base;
  self->name = name;
  self->listenMs = listenMs;
  self->sendLimit = sendLimit;
  self->answer = answer;
  self->context = context;
  self->sock = -1;
  self->timer = nullptr;
  self->sent = 0;
  return TGenericList_Initialize(&self->queue, sizeof(TDisDatagramQuestion));
}

void TDisDatagramAsker_Finalize(TDisDatagramAsker* self) {
  if (self == nullptr) return;
  TDisDatagramAsker_Close(self);
  TGenericList_Finalize(&self->queue);
}

KEX_RESULT TDisDatagramAsker_Open(TDisDatagramAsker* self, const TNetAddr* localAddr) {
  if (self == nullptr || localAddr == nullptr || localAddr->type != KEX_NETADDR_IPV4) {
    KEX_LOG(KEX_LOG_WARN, "TDisDatagramAsker_Open", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (self->sock >= 0) return KEX_E_OK;
  const int sock = kexUdpOpenPeer(KEX_NETADDR_IPV4);
  if (sock < 0) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDatagramAsker_Open", "kexUdpOpenPeer; %s", self->name);
    return KEX_E_GENERIC;
  }
  if (kexUdpBindPeer(sock, localAddr, 0) != 0 || kexUdpSetOptionPeer(sock, KEX_UDP_OP_MULTICAST_IF, localAddr) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDatagramAsker_Open", "kexUdpBindPeer; %s", self->name);
    close(sock);
    return KEX_E_GENERIC;
  }
  self->sock = sock;
  self->sent = 0;
  KEX_LOG(KEX_LOG_INFO, "TDisDatagramAsker_Open", "%s questions open.", self->name);
  return KEX_E_OK;
}

void TDisDatagramAsker_Close(TDisDatagramAsker* self) {
  if (self == nullptr) return;
  if (self->timer != nullptr) TDisTimer_CancelTimer(self->base->timer, self->timer);
  self->timer = nullptr;
  TGenericList_MakeEmpty(&self->queue);
  if (self->sock >= 0) {
    close(self->sock);
    KEX_LOG(KEX_LOG_INFO, "TDisDatagramAsker_Close", "%s questions closed; sent=[%d]", self->name, self->sent);
  }
  self->sock = -1;
}

bool TDisDatagramAsker_IsOpen(const TDisDatagramAsker* self) { return self != nullptr && self->sock >= 0; }

KEX_RESULT TDisDatagramAsker_Ask(TDisDatagramAsker* self, const TNetAddr* to, uint16_t port, const uint8_t* bytes,
                                 int32_t length) {
  if (self == nullptr || to == nullptr || bytes == nullptr || length <= 0 || length > DIS_ASKER_QUESTION_MAX) {
    KEX_LOG(KEX_LOG_WARN, "TDisDatagramAsker_Ask", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (self->sock < 0) return KEX_E_ILLSTAT;
  if (self->sent >= self->sendLimit || self->queue.count >= DIS_ASKER_QUEUE_LIMIT) {
    if (self->sent == self->sendLimit) {
      KEX_LOG(KEX_LOG_INFO, "TDisDatagramAsker_Ask", "%s question limit reached; limit=[%d]", self->name,
              self->sendLimit);
      ++self->sent;  // told once
    }
    return KEX_E_IGNORED;
  }
  TDisDatagramQuestion question{};
  question.to = *to;
  question.port = port;
  question.length = length;
  std::memcpy(question.bytes, bytes, static_cast<size_t>(length));
  if (TGenericList_Append(&self->queue, &question) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisDatagramAsker_Ask", "TGenericList_Append");
    return KEX_E_GENERIC;
  }
  ++self->sent;
  SendWaiting(self);
  Arm(self);
  return KEX_E_OK;
}

void DisDatagramAsker_PollTimerCallback(TTimerHandle, void* data) {
  auto* self = static_cast<TDisDatagramAsker*>(data);
  self->timer = nullptr;
  if (self->sock < 0) return;
  SendWaiting(self);
  ReadAnswers(self);  // an answer may ask again, and so re-arm
  if (self->sock >= 0 && (self->queue.count > 0 || kexTickBefore(kexGetTickCountPeer(), self->listenUntil))) Arm(self);
}
