// Test helper: the ARP transport's link replaced by a scripted one on the
// library's clock. It keeps every frame sent (with the clock value), answers
// requests for the addresses it is given with a reply from their MAC, and lets a
// test put any frame in front of the listener.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "dis/base/kex_clock.h"
#include "dis/proto/arp_transport.h"

class ArpFakeLink {
 public:
  struct Sent {
    std::vector<uint8_t> frame;
    uint32_t at;
  };

  ArpFakeLink() {
    self_ = this;
    ARPTransport_SetLinkForTest(&kOps);
  }
  ~ArpFakeLink() {
    ARPTransport_SetLinkForTest(nullptr);
    self_ = nullptr;
  }

  // The address (last octet of a /24 here is enough for the tests) answers with mac.
  void Answer(const uint8_t ip[4], const uint8_t mac[6]) {
    answers_[Key(ip)] = std::vector<uint8_t>(mac, mac + 6);
  }
  // Puts a frame in the listener's queue as if captured.
  void Inject(const std::vector<uint8_t>& frame) { pending_.push_back(frame); }

  // An ARP reply of `senderIp`/`senderMac` to `targetIp`/`targetMac`, padded to 60 bytes.
  static std::vector<uint8_t> Reply(const uint8_t senderMac[6], const uint8_t senderIp[4],
                                    const uint8_t targetMac[6], const uint8_t targetIp[4], uint16_t op = 2) {
    std::vector<uint8_t> f(60, 0);
    std::memcpy(&f[0], targetMac, 6);
    std::memcpy(&f[6], senderMac, 6);
    f[12] = 0x08, f[13] = 0x06, f[14] = 0x00, f[15] = 0x01, f[16] = 0x08, f[17] = 0x00, f[18] = 6, f[19] = 4;
    f[20] = static_cast<uint8_t>(op >> 8), f[21] = static_cast<uint8_t>(op);
    std::memcpy(&f[22], senderMac, 6);
    std::memcpy(&f[28], senderIp, 4);
    std::memcpy(&f[32], targetMac, 6);
    std::memcpy(&f[38], targetIp, 4);
    return f;
  }

  std::vector<Sent> sent;
  int opens = 0;
  int closes = 0;
  bool failOpen = false;

 private:
  static std::string Key(const uint8_t ip[4]) { return std::string(reinterpret_cast<const char*>(ip), 4); }

  static KEX_HANDLE Open(const char*) {
    if (self_->failOpen) return KEX_INVALID_HANDLE;
    ++self_->opens;
    return 7;
  }
  static int Send(KEX_HANDLE, const uint8_t* frame, int length) {
    self_->sent.push_back({std::vector<uint8_t>(frame, frame + length), kexGetTickCountPeer()});
    if (length >= 42) {
      auto it = self_->answers_.find(Key(frame + 38));
      if (it != self_->answers_.end())
        self_->pending_.push_back(Reply(it->second.data(), frame + 38, frame + 6, frame + 28));
    }
    return length;
  }
  static int Recv(KEX_HANDLE, uint8_t* buf, int size) {
    if (self_->pending_.empty()) return -2;  // KEX_E_WOULDBLOCK
    std::vector<uint8_t> f = self_->pending_.front();
    self_->pending_.pop_front();
    const int n = static_cast<int>(f.size()) < size ? static_cast<int>(f.size()) : size;
    std::memcpy(buf, f.data(), static_cast<size_t>(n));
    return n;
  }
  static void Close(KEX_HANDLE) { ++self_->closes; }

  static inline ArpFakeLink* self_ = nullptr;
  static constexpr TARPLinkOps kOps = {Open, Send, Recv, Close};
  std::map<std::string, std::vector<uint8_t>> answers_;
  std::deque<std::vector<uint8_t>> pending_;
};
