// TKexChannelUnion: counted filter terms of a capture channel and their union.
#include "dis/base/capture_channel_union.h"


bool TKexChannelUnion_Add(TKexChannelUnion* self, const std::string& text) {
  auto found = self->terms.find(text);
  if (found != self->terms.end()) {
    ++found->second.users;
    return false;
  }
  self->terms[text].users = 1;
  return true;
}

void TKexChannelUnion_Remove(TKexChannelUnion* self, const std::string& text, uint32_t now) {
  auto found = self->terms.find(text);
  if (found == self->terms.end() || found->second.users == 0) return;
  if (--found->second.users == 0) found->second.unusedSince = now;
}

bool TKexChannelUnion_Expire(TKexChannelUnion* self, uint32_t now) {
  bool dropped = false;
  for (auto it = self->terms.begin(); it != self->terms.end();) {
    const TKexChannelUnionTerm& term = it->second;
    if (term.users == 0 && now - term.unusedSince >= KEX_CHANNEL_UNION_LINGER_MS) {
      it = self->terms.erase(it);
      dropped = true;
    } else {
      ++it;
    }
  }
  return dropped;
}

bool TKexChannelUnion_AdmitsNothing(const TKexChannelUnion* self) { return self->terms.empty(); }

std::string TKexChannelUnion_Text(const TKexChannelUnion* self) {
  if (self->terms.count("") != 0) return "";
  std::string text;
  for (const auto& term : self->terms) {
    if (!text.empty()) text += " or ";
    text += "(" + term.first + ")";
  }
  return text;
}
