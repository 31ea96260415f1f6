// The port-check text of the survey report and export: a title line and one
// comma-separated line per entry (a protocol text that holds a separator is quoted).
#include "diag/csv_field.h"
#include "diag/port_check.h"

namespace vela {

std::string PortCheckText(const PortCheckList& list) {
  std::string text = "プロトコル,ポート番号,結果\r\n";
  for (const PortCheckEntry& entry : list) {
    text += CsvField(entry.protocol) + "," + std::to_string(entry.port) + "," +
            (entry.reachable ? "通信可" : "通信不可") + "\r\n";
  }
  return text;
}

void ResetPortResults(PortCheckList& list) {
  for (PortCheckEntry& entry : list) entry.reachable = 0;
}

}  // namespace vela
