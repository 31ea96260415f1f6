// Detection text, result log and their file: texts for no device, a caution,
// the unreachable server, fields that need quoting; the result log path and
// its replacement.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/detection_export.h"

using namespace vela;

namespace {

std::tm At() {
  std::tm t{};
  t.tm_year = 2019 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 30;
  t.tm_hour = 9;
  t.tm_min = 8;
  t.tm_sec = 7;
  return t;
}

DeviceRecordList Records() {
  DeviceRecord router;
  router.mac = "02:00:00:00:00:01";
  router.ip = "192.168.77.1";
  router.type = "ルーター";
  DeviceRecord cam;
  cam.mac = "02:00:00:00:00:02";
  cam.ip = "";  // learned by DHCP only
  cam.name = "cam,01";
  cam.type = "LIFE_WebCamera";
  cam.caution = true;
  cam.remarks = "要確認";
  return {router, cam};
}

// Names, types and messages from devices, the device server and the settings
// file that hold separators.
DeviceRecordList Awkward() {
  DeviceRecord r;
  r.mac = "02:00:00:00:00:03";
  r.ip = "192.168.77.3";
  r.name = "TV \"Living\", 2F";
  r.type = "AV_TV,\"x\"";
  r.caution = true;
  r.remarks = "line\r\nbreak";
  return {r};
}

TEST(DetectionExport, DetectionText) {
  EXPECT_EQ(BuildDetectionText({}, "1.0.0", At()), kDetectionTextHeader);
  EXPECT_EQ(BuildDetectionText(Records(), "1.0.0", At()),
            std::string(kDetectionTextHeader) +
                "192.168.77.1,02:00:00:00:00:01,Unknown,ルーター,,,2019/01/30 09:08:07,3.1.0,1.0.0\r\n"
                ",02:00:00:00:00:02,\"cam,01\",LIFE_WebCamera,○,要確認,2019/01/30 09:08:07,3.1.0,1.0.0\r\n");
  EXPECT_EQ(BuildDetectionText(Awkward(), "1,0", At()),
            std::string(kDetectionTextHeader) +
                "192.168.77.3,02:00:00:00:00:03,\"TV \"\"Living\"\", 2F\",\"AV_TV,\"\"x\"\"\",○,"
                "\"line\r\nbreak\",2019/01/30 09:08:07,3.1.0,\"1,0\"\r\n");
}

TEST(DetectionExport, ResultLog) {
  EXPECT_EQ(BuildResultLog(true, 0, {}, "1.0.0", At()), "サーバーアクセス成功！！\n");
  EXPECT_EQ(BuildResultLog(false, 12029, Records(), "1.0.0", At()),
            "サーバーアクセス失敗 ErrorCode:12029\n"
            "ルーター,2019/01/30 09:08:07,3.1.0,1.0.0\n"
            "LIFE_WebCamera,2019/01/30 09:08:07,3.1.0,1.0.0\n");
  EXPECT_EQ(BuildResultLog(false, -1, {}, "", At()), "サーバーアクセス失敗 ErrorCode:-1\n");
  EXPECT_EQ(BuildResultLog(true, 0, Awkward(), "1.0.0", At()),
            "サーバーアクセス成功！！\n\"AV_TV,\"\"x\"\"\",2019/01/30 09:08:07,3.1.0,1.0.0\n");
}

TEST(DetectionExport, ResultLogFileSameSecondReplaces) {
  const std::string dir = std::filesystem::current_path().string() + "/prog/";
  EXPECT_EQ(ResultLogPath(dir, At()), dir + "result_log_20190130_090807.dat");
  EXPECT_EQ(ResultLogPath("/opt/vela", At()), "/opt/vela/result_log_20190130_090807.dat");
  EXPECT_EQ(WriteResultLog(false, 5, Records(), "1.0.0", At(), dir), kWriteTextOk);
  EXPECT_EQ(WriteResultLog(true, 0, {}, "1.0.0", At(), dir), kWriteTextOk);
  std::ifstream in(ResultLogPath(dir, At()), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "サーバーアクセス成功！！\n");
  // A program folder that cannot hold the file: 253, nothing thrown.
  std::ofstream("blocker") << "x";
  EXPECT_EQ(WriteResultLog(true, 0, {}, "1.0.0", At(), "blocker/"), kWriteTextOpenFailed);
}

}  // namespace
