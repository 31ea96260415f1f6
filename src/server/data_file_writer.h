// Writes a data file of the exchange with the device server ("send.dat",
// "receive.dat"): created anew with its missing folders, retried while another
// process holds the file. The same rules and codes as the report layer's
// "Write text file", which this layer may not use.
#pragma once

#include <string>

namespace vela {

// 0 written; 253 the file did not open (after 10 tries 250 ms apart while it is
// held by another writer's exclusive flock); 254 short write; 255 write failed.
int WriteDataFile(const std::string& path, const std::string& bytes);

}  // namespace vela
