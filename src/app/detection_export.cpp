// Detection text and result log.
#include "app/detection_export.h"

#include <cstdio>

#include "diag/csv_field.h"
#include "server/app_constants.h"

namespace vela {
namespace {

std::string FormatTime(const char* format, const std::tm& now) {
  char buf[64];
  const size_t n = std::strftime(buf, sizeof buf, format, &now);
  return std::string(buf, n);
}

std::string Stamp(const std::tm& now) { return FormatTime("%Y/%m/%d %H:%M:%S", now); }

}  // namespace

std::string BuildDetectionText(const DeviceRecordList& records, const std::string& configVersion,
                               const std::tm& now) {
  const std::string stamp = Stamp(now);
  std::string text = kDetectionTextHeader;
  const std::string tail = "," + stamp + "," + kAppVersion + "," + CsvField(configVersion) + "\r\n";
  for (const DeviceRecord& r : records) {
    text += CsvField(r.ip) + "," + CsvField(r.mac) + "," + CsvField(r.name) + "," + CsvField(r.type) + "," +
            (r.caution ? "○" : "") + "," + CsvField(r.remarks) + tail;
  }
  return text;
}

std::string BuildResultLog(bool classified, long errorCode, const DeviceRecordList& records,
                           const std::string& configVersion, const std::tm& now) {
  const std::string stamp = Stamp(now);
  std::string text = classified ? std::string("サーバーアクセス成功！！\n")
                                : "サーバーアクセス失敗 ErrorCode:" + std::to_string(errorCode) + "\n";
  for (const DeviceRecord& r : records)
    text += CsvField(r.type) + "," + stamp + "," + kAppVersion + "," + CsvField(configVersion) + "\n";
  return text;
}

std::string ResultLogPath(const std::string& programDir, const std::tm& now) {
  std::string dir = programDir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + "result_log_" + FormatTime("%Y%m%d_%H%M%S", now) + ".dat";
}

int WriteResultLog(bool classified, long errorCode, const DeviceRecordList& records,
                   const std::string& configVersion, const std::tm& now,
                   const std::string& programDir) {
  return WriteTextFile(ResultLogPath(programDir, now),
                       BuildResultLog(classified, errorCode, records, configVersion, now));
}

std::tm LocalTimeNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

}  // namespace vela
