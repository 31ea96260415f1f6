// The string table of the application.
#include "app/app_messages.h"

namespace vela {

const char* AppMessageText(int id) {
  switch (id) {
    case kMsgAbout: return "バージョン情報 Vela導入サポートツール(&A)...";
    case kMsgInitFailed: return "初期化に失敗しました";
    case kMsgQuitQuestion: return "終了しますか？";
    case kMsgCheckUsable: return "通信の確認が完了しました\nVelaが使用可能です。";
    case kMsgCheckUnusable: return "通信の確認が完了しました\nVelaが使用できません。";
    case kMsgUnsavedQuit: return "保存されていませんがよろしいですか？";
    case kMsgNoAdapter:
      return "利用可能なNIC（通信機器）が検出できませんでした。\n「OK」を押すと終了します。";
    case kMsgUnsupportedOs:
      return "誠に申し訳ありません。\nご使用のOSでは、Vela導入サポートツールをご利用いただけません。";
    case kMsgAlreadyRunning: return "Vela導入サポートツールは既に起動しております。";
    case kMsgNoSettings: return "設定ファイルが存在しません。";
    case kMsgNoPrivilege:
      // Detection needs capture, which members of the group vela are given.
      return "機器の検出にはパケットキャプチャの権限が必要です。\n"
             "管理者にグループ vela への追加を依頼し、ログオンし直した後に\n"
             "もう一度 Vela導入サポートツール を実行してください。";
    case kMsgMailFailed: return "メールの送信に失敗しました。";
    case kMsgDetectionFinishing: return "機器検出終了処理中・・・";
    case kMsgDetectionFinished: return "機器検出を終了しました。";
    case kMsgNoCustomer: return "お客様名、ライセンスNo.を入力してください。";
    case kMsgTabRoute: return "経路確認";
    case kMsgTabPorts: return "ポートチェック";
    case kMsgBadCustomerName: return "お客様名に誤りがあります。(全角半角あわせて30字以内)";
    case kMsgNext: return "次へ(&N)";
    case kMsgUnsavedRepeat: return "保存されていませんがもう一度実行しますか？";
    case kMsgBadLicence: return "ライセンスNo.に誤りがあります。(英数字で10文字)";
    case kMsgSaveFailed: return "ファイルに出力できませんでした。";
    default: return "";
  }
}

}  // namespace vela
