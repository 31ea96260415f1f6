// Encoding and decoding of the helper's messages: fixed offsets, memcpy for every
// field (no struct overlays, so no padding or alignment questions).
#include "netcap/netcap_proto.h"

#include <cstring>

namespace vela {

namespace {

template <typename T>
void Put(uint8_t* out, size_t offset, T value) {
  std::memcpy(out + offset, &value, sizeof value);
}

template <typename T>
T Get(const uint8_t* in, size_t offset) {
  T value;
  std::memcpy(&value, in + offset, sizeof value);
  return value;
}

bool AllZero(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

}  // namespace

size_t NetcapEncodeHello(uint8_t* out, size_t size, const uint8_t mac[6], uint32_t linkType,
                         uint32_t snapLen) {
  if (out == nullptr || mac == nullptr || size < NETCAP_HELLO_SIZE) return 0;
  std::memset(out, 0, NETCAP_HELLO_SIZE);
  out[0] = NETCAP_MSG_HELLO;
  Put(out, 4, linkType);
  Put(out, 8, snapLen);
  std::memcpy(out + 12, mac, 6);
  return NETCAP_HELLO_SIZE;
}

size_t NetcapEncodeFrame(uint8_t* out, size_t size, uint32_t wireLength, int64_t seconds,
                         uint32_t microseconds, const uint8_t* frame, size_t length) {
  if (out == nullptr || (frame == nullptr && length > 0) || length > NETCAP_SNAPLEN ||
      size < NETCAP_FRAME_HEADER_SIZE + length) {
    return 0;
  }
  std::memset(out, 0, NETCAP_FRAME_HEADER_SIZE);
  out[0] = NETCAP_MSG_FRAME;
  Put(out, 4, wireLength);
  Put(out, 8, seconds);
  Put(out, 16, microseconds);
  if (length > 0) std::memcpy(out + NETCAP_FRAME_HEADER_SIZE, frame, length);
  return NETCAP_FRAME_HEADER_SIZE + length;
}

size_t NetcapEncodeRefused(uint8_t* out, size_t size, NetcapVerdict verdict, uint32_t length) {
  if (out == nullptr || size < NETCAP_REFUSED_SIZE) return 0;
  std::memset(out, 0, NETCAP_REFUSED_SIZE);
  out[0] = NETCAP_MSG_REFUSED;
  out[1] = verdict;
  Put(out, 4, length);
  return NETCAP_REFUSED_SIZE;
}

size_t NetcapEncodeStats(uint8_t* out, size_t size, uint32_t kernelDropped, uint32_t helperDropped) {
  if (out == nullptr || size < NETCAP_STATS_SIZE) return 0;
  std::memset(out, 0, NETCAP_STATS_SIZE);
  out[0] = NETCAP_MSG_STATS;
  Put(out, 4, kernelDropped);
  Put(out, 8, helperDropped);
  return NETCAP_STATS_SIZE;
}

size_t NetcapEncodeSend(uint8_t* out, size_t size, const uint8_t* frame, size_t length) {
  if (out == nullptr || (frame == nullptr && length > 0) ||
      size < NETCAP_SEND_HEADER_SIZE + length) {
    return 0;
  }
  std::memset(out, 0, NETCAP_SEND_HEADER_SIZE);
  out[0] = NETCAP_MSG_SEND;
  if (length > 0) std::memcpy(out + NETCAP_SEND_HEADER_SIZE, frame, length);
  return NETCAP_SEND_HEADER_SIZE + length;
}

bool NetcapDecode(const uint8_t* in, size_t length, NetcapMessage* out) {
  if (in == nullptr || out == nullptr || length < 4) return false;
  NetcapMessage m;
  m.type = in[0];
  // Bytes 1..3 are reserved in every message but REFUSED, whose byte 1 is the verdict.
  if (!AllZero(in + 2, 2) || (m.type != NETCAP_MSG_REFUSED && in[1] != 0)) return false;
  switch (m.type) {
    case NETCAP_MSG_HELLO:
      if (length != NETCAP_HELLO_SIZE || !AllZero(in + 18, 2)) return false;
      m.linkType = Get<uint32_t>(in, 4);
      m.snapLen = Get<uint32_t>(in, 8);
      std::memcpy(m.mac, in + 12, 6);
      break;
    case NETCAP_MSG_FRAME:
      if (length < NETCAP_FRAME_HEADER_SIZE || length - NETCAP_FRAME_HEADER_SIZE > NETCAP_SNAPLEN) {
        return false;
      }
      m.wireLength = Get<uint32_t>(in, 4);
      m.seconds = Get<int64_t>(in, 8);
      m.microseconds = Get<uint32_t>(in, 16);
      m.frame = in + NETCAP_FRAME_HEADER_SIZE;
      m.frameLength = length - NETCAP_FRAME_HEADER_SIZE;
      break;
    case NETCAP_MSG_REFUSED:
      if (length != NETCAP_REFUSED_SIZE) return false;
      m.verdict = static_cast<NetcapVerdict>(in[1]);
      m.refusedLength = Get<uint32_t>(in, 4);
      break;
    case NETCAP_MSG_STATS:
      if (length != NETCAP_STATS_SIZE || !AllZero(in + 12, 8)) return false;
      m.kernelDropped = Get<uint32_t>(in, 4);
      m.helperDropped = Get<uint32_t>(in, 8);
      break;
    case NETCAP_MSG_SEND:
      m.frame = in + NETCAP_SEND_HEADER_SIZE;
      m.frameLength = length - NETCAP_SEND_HEADER_SIZE;
      break;
    default:
      return false;
  }
  *out = m;
  return true;
}

const char* NetcapVerdictName(NetcapVerdict verdict) {
  switch (verdict) {
    case NETCAP_FRAME_OK: return "NETCAP_FRAME_OK";
    case NETCAP_FRAME_SIZE: return "NETCAP_FRAME_SIZE";
    case NETCAP_FRAME_ETHERTYPE: return "NETCAP_FRAME_ETHERTYPE";
    case NETCAP_FRAME_SOURCE_MAC: return "NETCAP_FRAME_SOURCE_MAC";
    case NETCAP_FRAME_ARP: return "NETCAP_FRAME_ARP";
    case NETCAP_FRAME_IPV4: return "NETCAP_FRAME_IPV4";
    case NETCAP_FRAME_PROTOCOL: return "NETCAP_FRAME_PROTOCOL";
    case NETCAP_FRAME_TCP_FLAGS: return "NETCAP_FRAME_TCP_FLAGS";
    case NETCAP_FRAME_TCP_PAYLOAD: return "NETCAP_FRAME_TCP_PAYLOAD";
    case NETCAP_FRAME_DESTINATION: return "NETCAP_FRAME_DESTINATION";
    case NETCAP_MESSAGE_INVALID: return "NETCAP_MESSAGE_INVALID";
    case NETCAP_SEND_FAILED: return "NETCAP_SEND_FAILED";
    case NETCAP_FRAME_SOURCE_IP: return "NETCAP_FRAME_SOURCE_IP";
    case NETCAP_FRAME_OPTIONS: return "NETCAP_FRAME_OPTIONS";
    case NETCAP_FRAME_RATE: return "NETCAP_FRAME_RATE";
  }
  return "NETCAP_<Unknown>";
}

}  // namespace vela
