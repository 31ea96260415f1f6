// TKexChannelUnion: the text of a capture channel's kernel filter, the union of
// what its subscriptions ask for. Subscriptions that ask the same text share one
// term; a term no longer asked for lingers a while before the union shrinks, so
// that probes opening and closing one after the other do not recompile the
// kernel filter each time. No subscription with a filter: the union admits nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>

enum : uint32_t {
  KEX_CHANNEL_UNION_LINGER_MS = 2000  // how long an unused term stays in the union
};

struct TKexChannelUnionTerm {
  int users = 0;
  uint32_t unusedSince = 0;  // tick when users fell to 0
};

struct TKexChannelUnion {
  // Filter text -> its users. "" stands for a subscription that needs every frame.
  std::map<std::string, TKexChannelUnionTerm> terms;
};

// One more user of `text`. True when the text is a new term: the kernel filter
// must be rebuilt before the subscription relies on it.
bool TKexChannelUnion_Add(TKexChannelUnion* self, const std::string& text);
// One user less of `text` at tick `now` (no-op for a text it does not hold).
void TKexChannelUnion_Remove(TKexChannelUnion* self, const std::string& text, uint32_t now);
// Drops the terms unused for KEX_CHANNEL_UNION_LINGER_MS at `now`; true when
// one was dropped (the kernel filter should be rebuilt).
bool TKexChannelUnion_Expire(TKexChannelUnion* self, uint32_t now);
// True when no term is held: the kernel should admit no frame.
bool TKexChannelUnion_AdmitsNothing(const TKexChannelUnion* self);
// The union as one filter text: "(t1) or (t2) ...", "" (every frame) when a
// term asks for every frame. Meaningless when it admits nothing.
std::string TKexChannelUnion_Text(const TKexChannelUnion* self);
