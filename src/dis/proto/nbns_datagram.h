// The NetBIOS node status datagrams: the 50-byte wildcard request and the
// parser that reads the workgroup and host name out of an answer's name table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum : int { NBNS_REQUEST_SIZE = 50, NBNS_PORT = 137 };

// Writes the node status request with the given transaction id into out
// (at least NBNS_REQUEST_SIZE bytes). Returns the length written, or -1 when
// out is null or too small.
int NbnsMessage_MakeDataGram(uint8_t* out, size_t size, uint16_t transactionId);

// What an answer's name table says.
struct TNbnsAnswer {
  uint8_t numberOfNames = 0;
  std::string workgroup;  // last group name with suffix 0x1E, trimmed
  std::string hostName;   // last unique name with suffix 0x00, trimmed
};

// Parses a node status answer from its first byte. True when it is a positive
// response with at least one answer record whose name table fits the bytes;
// false for a query, a non-zero result code, no answer, or a short datagram.
bool NbnsMessage_ParseAnswer(const uint8_t* bytes, size_t length, TNbnsAnswer* answer);
