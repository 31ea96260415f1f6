// ICMP messages: building with the Internet checksum, parsing behind an IPv4 header.
#include "dis/proto/icmp_message.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/byte_reader.h"
#include "dis/base/byte_writer.h"
#include "dis/base/kex_log.h"

uint16_t ICMP_Checksum(const uint8_t* data, int length) {
  uint32_t sum = 0;
  int i = 0;
  for (; i + 1 < length; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  if (i < length) sum += static_cast<uint32_t>(data[i] << 8);  // odd byte, zero padded
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

bool TICMPMessage_Initialize(TICMPMessage* msg) {
  if (msg == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TICMPMessage_Initialize", "invalid argument.");
    return false;
  }
  std::memset(msg, 0, sizeof *msg);
  return TBuffer_Initialize(&msg->data, nullptr, 0);
}

void TICMPMessage_Finalize(TICMPMessage* msg) {
  if (msg != nullptr) TBuffer_Finalize(&msg->data);
}

TICMPMessage* ICMPMessage_New() {
  auto* msg = static_cast<TICMPMessage*>(std::calloc(1, sizeof(TICMPMessage)));
  if (msg == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "ICMPMessage_New", "memory shortage.");
    return nullptr;
  }
  if (!TICMPMessage_Initialize(msg)) {
    KEX_LOG(KEX_LOG_ERROR, "ICMPMessage_New", "TICMPMessage_Initialize");
    std::free(msg);
    return nullptr;
  }
  return msg;
}

void TICMPMessage_Delete(TICMPMessage* msg) {
  if (msg == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TICMPMessage_Delete", "invalid argument.");
    return;
  }
  TICMPMessage_Finalize(msg);
  std::free(msg);
}

int TICMPMessage_MakeDatagram(const TICMPMessage* msg, uint8_t* buf, int buflen) {
  if (msg == nullptr || buf == nullptr || buflen < 0) {
    KEX_LOG(KEX_LOG_WARN, "TICMPMessage_MakeDatagram", "invalid argument.");
    return KEX_E_INVAL;
  }
  KexByteWriter out(buf, static_cast<size_t>(buflen));
  out.U8(msg->type);
  out.U8(msg->code);
  out.U16Be(0);  // checksum, filled in below
  out.Bytes(&msg->identifier, 2);  // already in network order
  out.Bytes(&msg->sequence, 2);
  out.Bytes(msg->data.data, static_cast<size_t>(msg->data.size));
  if (!out.Ok()) {
    KEX_LOG(KEX_LOG_ERROR, "TICMPMessage_MakeDatagram", "buffer too small. buflen=%d", buflen);
    return KEX_E_GENERIC;
  }
  const int length = static_cast<int>(out.Size());
  out.U16BeAt(2, ICMP_Checksum(buf, length));
  return length;
}

KEX_RESULT TICMPMessage_ParseMessage(TICMPMessage* msg, const uint8_t* packet, int length) {
  if (msg == nullptr || packet == nullptr || length < 0) {
    KEX_LOG(KEX_LOG_WARN, "TICMPMessage_ParseMessage", "invalid argument.");
    return KEX_E_INVAL;
  }
  KexByteReader in(packet, static_cast<size_t>(length));
  uint8_t versionIhl = 0;
  uint16_t totalLength = 0;
  in.U8At(0, &versionIhl);
  in.U16BeAt(2, &totalLength);
  const size_t ipHeader = static_cast<size_t>(versionIhl & 0x0f) * 4;
  // The data ends at the IP total length, or at what was received when less came.
  size_t end = totalLength < in.Size() ? totalLength : in.Size();
  if (ipHeader < 20 || end < ipHeader + ICMP_HEADER_SIZE) {
    KEX_LOG(KEX_LOG_ERROR, "TICMPMessage_ParseMessage", "packet too short. length=%d", length);
    return KEX_E_GENERIC;
  }
  KexByteReader icmp = in.SubAt(ipHeader, end - ipHeader);
  uint8_t type = icmp.ReadU8();
  uint8_t code = icmp.ReadU8();
  icmp.Skip(2);  // checksum
  uint16_t identifier = 0;
  uint16_t sequence = 0;
  icmp.Bytes(&identifier, 2);
  icmp.Bytes(&sequence, 2);
  const uint8_t* data = nullptr;
  const size_t dataLength = icmp.Remaining();
  if (!icmp.View(dataLength, &data) || !icmp.Ok()) return KEX_E_GENERIC;
  if (!TBuffer_SetBytes(&msg->data, data, static_cast<int32_t>(dataLength)) ) return KEX_E_NOMEM;
  if (dataLength == 0) msg->data.size = 0;
  msg->type = type;
  msg->code = code;
  msg->identifier = identifier;
  msg->sequence = sequence;
  return KEX_E_OK;
}
