// mDNS test messages: avahi's captured answers (fixtures) and small responses
// written here record by record, for cases a real responder does not send.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mdnstest {

inline std::vector<uint8_t> Fixture(const char* name) {
  std::ifstream in(std::string(VELA_TEST_DATA_DIR) + "/dis/proto/fixtures/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A response (or, with query = true, a query) with answers added one by one.
// Names are given as label lists so that an instance label may hold dots.
class Response {
 public:
  explicit Response(bool query = false) : bytes_{0, 0, static_cast<uint8_t>(query ? 0x00 : 0x84), 0, 0, 0, 0, 0, 0, 0, 0, 0} {}
  Response& Ptr(const std::vector<std::string>& owner, const std::vector<std::string>& target, uint32_t ttl = 120) {
    std::vector<uint8_t> rdata = Name(target);
    return Add(owner, 12, ttl, rdata);
  }
  Response& Srv(const std::vector<std::string>& owner, uint16_t port, const std::vector<std::string>& host) {
    std::vector<uint8_t> rdata = {0, 0, 0, 0, static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port)};
    const std::vector<uint8_t> name = Name(host);
    rdata.insert(rdata.end(), name.begin(), name.end());
    return Add(owner, 33, 120, rdata);
  }
  Response& Txt(const std::vector<std::string>& owner, const std::vector<std::string>& strings) {
    std::vector<uint8_t> rdata;
    for (const std::string& s : strings) {
      rdata.push_back(static_cast<uint8_t>(s.size()));
      rdata.insert(rdata.end(), s.begin(), s.end());
    }
    return Add(owner, 16, 120, rdata);
  }
  Response& A(const std::vector<std::string>& owner, const uint8_t ip[4], uint32_t ttl = 120) {
    return Add(owner, 1, ttl, std::vector<uint8_t>(ip, ip + 4));
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  static std::vector<uint8_t> Name(const std::vector<std::string>& labels) {
    std::vector<uint8_t> out;
    for (const std::string& l : labels) {
      out.push_back(static_cast<uint8_t>(l.size()));
      out.insert(out.end(), l.begin(), l.end());
    }
    out.push_back(0);
    return out;
  }
  Response& Add(const std::vector<std::string>& owner, uint16_t type, uint32_t ttl, const std::vector<uint8_t>& rdata) {
    const std::vector<uint8_t> name = Name(owner);
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    const uint8_t fixed[] = {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), 0x80, 1,
                             static_cast<uint8_t>(ttl >> 24), static_cast<uint8_t>(ttl >> 16),
                             static_cast<uint8_t>(ttl >> 8), static_cast<uint8_t>(ttl),
                             static_cast<uint8_t>(rdata.size() >> 8), static_cast<uint8_t>(rdata.size())};
    bytes_.insert(bytes_.end(), fixed, fixed + sizeof fixed);
    bytes_.insert(bytes_.end(), rdata.begin(), rdata.end());
    ++bytes_[7];  // answer count (tests stay below 256 records)
    if (bytes_[7] == 0) ++bytes_[6];
    return *this;
  }
  std::vector<uint8_t> bytes_;
};

}  // namespace mdnstest
