// The type-key to label table: every key of the device type icon table, and
// the types the detection itself gives ("ルーター", "Unknown").
#include "app/device_type_labels.h"

#include <map>
#include <string_view>

#include "app/device_record.h"

namespace vela {
namespace {

const std::map<std::string, std::string, std::less<>>& LabelTable() {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"AudioVisuals", "AV機器"},
      {"AV", "AV機器"},
      {"AV_Projector", "プロジェクター"},
      {"AV_Player", "プレーヤー"},
      {"AV_Audio", "オーディオ機器"},
      {"AV_AMP", "アンプ"},
      {"AV_DigitalCamera", "デジタルカメラ"},
      {"AV_VideoCamera", "ビデオカメラ"},
      {"AV_Recorder", "レコーダー"},
      {"DVDRecorder", "DVDレコーダー"},
      {"AV_STB", "セットトップボックス"},
      {"STB", "セットトップボックス"},
      {"AV_TV", "テレビ"},
      {"TV", "テレビ"},
      {"COM", "通信機器"},
      {"COM_Cellular", "スマートフォン"},
      {"COM_CoaxModem", "同軸モデム"},
      {"COM_Switch", "スイッチングハブ"},
      {"COM_IPphone", "IP電話機"},
      {"IPPhone", "IP電話機"},
      {"COM_PLCModem", "PLCアダプター"},
      {"COM_Facsimile", "ファクス"},
      {"COM_IGD", "ルーター"},
      {"Router", "ルーター"},
      {"COM_WirelessModem", "無線モデム"},
      {"WlanAccessPoint", "無線LANアクセスポイント"},
      {"Firewall", "ファイアウォール"},
      {"AM", "アミューズメント機器"},
      {"AM_GameMachine", "ゲーム機"},
      {"Game", "ゲーム機"},
      {"AM_PortableGameMachine", "携帯ゲーム機"},
      {"HealthAppliance", "健康機器"},
      {"LIFE", "生活家電"},
      {"LIFE_Gateway", "ホームゲートウェイ"},
      {"LIFE_WebCamera", "ネットワークカメラ"},
      {"MobileAudioPlayer", "携帯音楽プレーヤー"},
      {"PC", "パソコン"},
      {"PC_MISC", "パソコン"},
      {"PC_DeskTop", "デスクトップパソコン"},
      {"PC_Notebook", "ノートパソコン"},
      {"PC_PDA", "タブレット"},
      {"PDA", "携帯情報端末"},
      {"PC_NAS", "NAS"},
      {"NAS", "NAS"},
      {"PC_Printer", "プリンター"},
      {"Printer", "プリンター"},
      {"Server", "サーバー"},
      {"SNMP", "SNMP対応機器"},
      {"MISC", "その他"},
      {"unknown", "不明"},
      {kDeviceUnknown, "不明"},
      {kDeviceTypeRouter, "ルーター"},
  };
  return table;
}

}  // namespace

bool HasDeviceTypeLabel(const std::string& type) { return LabelTable().count(type) != 0; }

std::string DeviceTypeLabel(const std::string& type) {
  const auto& table = LabelTable();
  if (auto it = table.find(type); it != table.end()) return it->second;
  // The device server writes a PC with its platform as "PC(platform)".
  constexpr std::string_view kPcPrefix = "PC(";
  if (type.size() > kPcPrefix.size() && type.compare(0, kPcPrefix.size(), kPcPrefix) == 0)
    return table.find("PC")->second + type.substr(2);
  return type;
}

std::string NameSourceText(NameSource source) {
  switch (source) {
    case NameSource::kMdnsInstance: return "mDNS サービス名";
    case NameSource::kMdnsHost: return "mDNS ホスト名";
    case NameSource::kUpnp: return "UPnP 機器名";
    case NameSource::kComputer: return "コンピューター名 (NetBIOS/SMB)";
    case NameSource::kWsdFriendly: return "WS-Discovery 機器名";
    case NameSource::kDhcp: return "DHCP ホスト名";
    case NameSource::kNone: break;
  }
  return "";
}

}  // namespace vela
