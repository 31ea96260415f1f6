// ExplainReport: the text `vela-device-server --explain` prints: for every
// device of a document its guess, the rules that fired and the votes, so a
// provider sees why a device came out as it did.
#pragma once

#include <string>
#include <vector>

#include "devserver/classifier.h"
#include "devserver/device_facts.h"

namespace vela {

// One block per device:
//   MAC IP: type=T maker=M model=M number=N platform=P name="N"
//     LINE: FIELD PATTERN ~ "value" => type=T weight=W ...
//     votes: T1=W1 T2=W2
// Device texts are printed with control characters as '?'.
std::string ExplainReport(const Classifier& classifier, const std::vector<DeviceFacts>& devices);

}  // namespace vela
