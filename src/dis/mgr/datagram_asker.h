// TDisDatagramAsker: the active half of the mDNS and WS-Discovery managers. One
// UDP socket on an ephemeral port of the local address (never 5353 or 3702, so
// a responder on this PC is not disturbed) sends one-shot questions, each when
// the shared probe budget gives a token, and reads the answers on a short timer
// for a while after the last question. Everything is bounded: questions per
// start, questions waiting, bytes of a question and of an answer.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/timer.h"
#include "dis/proto/dis_base.h"

enum : int32_t {
  DIS_ASKER_POLL_MS = 100,          // answers are read this often while listening
  DIS_ASKER_QUESTION_MAX = 1400,    // bytes of one question
  DIS_ASKER_ANSWER_MAX = 9000,      // bytes of one answer read (longer ones are cut)
  DIS_ASKER_QUEUE_LIMIT = 64,       // questions waiting for a token at most
  DIS_ASKER_READ_BATCH = 64,        // answers read per poll at most
};

// One answer (borrowed for the call) from `from`:`port`.
typedef void (*TDisDatagramAnswerCallback)(const uint8_t* bytes, int32_t length, const TNetAddr* from,
                                           uint16_t port, void* context);

struct TDisDatagramQuestion {
  TNetAddr to;
  uint16_t port;
  int32_t length;
  uint8_t bytes[DIS_ASKER_QUESTION_MAX];
};

struct TDisDatagramAsker {
  TDisBase* base;             // shared: timers and the probe budget
  const char* name;           // for the log ("mDNS", "WS-Discovery")
  int32_t listenMs;           // answers are read this long after the last question
  int32_t sendLimit;          // questions sent per open at most
  TDisDatagramAnswerCallback answer;
  void* context;
  int sock;                   // -1 while closed
  TTimerHandle timer;         // the poll timer while listening
  uint32_t listenUntil;
  int32_t sent;               // questions sent since the socket opened
  TGenericList queue;         // TDisDatagramQuestion waiting for a token
  uint8_t buffer[DIS_ASKER_ANSWER_MAX];
};

bool TDisDatagramAsker_Initialize(TDisDatagramAsker* self, TDisBase* base, const char* name, int32_t listenMs,
                                  int32_t sendLimit, TDisDatagramAnswerCallback answer, void* context);
// Closes the socket and drops what waits; no callbacks.
void TDisDatagramAsker_Finalize(TDisDatagramAsker* self);
// Opens the socket on an ephemeral port of the IPv4 local address, multicast
// sent from there. KEX_E_OK (also when it is open), KEX_E_INVAL, KEX_E_GENERIC.
KEX_RESULT TDisDatagramAsker_Open(TDisDatagramAsker* self, const TNetAddr* localAddr);
// Drops waiting questions, stops listening and closes the socket.
void TDisDatagramAsker_Close(TDisDatagramAsker* self);
bool TDisDatagramAsker_IsOpen(const TDisDatagramAsker* self);
// Queues one question to to:port (sent at once when a token is there).
// KEX_E_OK; KEX_E_ILLSTAT when closed; KEX_E_IGNORED when the send limit or
// the queue is full; KEX_E_INVAL for a question of no or too many bytes.
KEX_RESULT TDisDatagramAsker_Ask(TDisDatagramAsker* self, const TNetAddr* to, uint16_t port, const uint8_t* bytes,
                                 int32_t length);
// The poll: sends what the budget allows, reads waiting answers, re-arms
// itself while questions wait or the listening time runs (the timer's callback).
void DisDatagramAsker_PollTimerCallback(TTimerHandle handle, void* data);
