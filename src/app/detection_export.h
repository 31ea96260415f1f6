// The two text forms of a detection: the detection text (a comma-separated
// table for the survey report) and the result log written next to the program,
// plus the writer both use ("Write text file", codes 0, 253, 254, 255).
#pragma once

#include <ctime>
#include <string>

#include "app/device_record.h"
#include "server/text_file_writer.h"

namespace vela {

// Message 125: the header line of the detection text.
inline constexpr char kDetectionTextHeader[] =
    "IPアドレス,MACアドレス,機器名(PC名),機器種別,要注意機器,備考,日時,アプリVer.,XML Ver.\r\n";

// Header line, then one "IP,MAC,name,type,○-or-empty,remarks,time,version,XML version"
// line per record (a field holding a comma, quote, CR or LF is quoted as in
// RFC 4180; others as they are), time "%Y/%m/%d %H:%M:%S" of NOW.
std::string BuildDetectionText(const DeviceRecordList& records, const std::string& configVersion,
                               const std::tm& now);

// "サーバーアクセス成功！！\n" or "サーバーアクセス失敗 ErrorCode:%ld\n", then one
// "type,time,version,XML version\n" line per record (quoted like the detection text).
std::string BuildResultLog(bool classified, long errorCode, const DeviceRecordList& records,
                           const std::string& configVersion, const std::tm& now);

// PROGRAMDIR (ending in "/") + "result_log_" + "%Y%m%d_%H%M%S" of NOW + ".dat".
std::string ResultLogPath(const std::string& programDir, const std::tm& now);

// Builds the result log at NOW and writes it to ResultLogPath in the program
// directory; answers the Write text file code (callers may ignore it).
int WriteResultLog(bool classified, long errorCode, const DeviceRecordList& records,
                   const std::string& configVersion, const std::tm& now,
                   const std::string& programDir);

// The local time now, for the functions above.
std::tm LocalTimeNow();

}  // namespace vela
