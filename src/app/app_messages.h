// The user-facing message texts of the wizard and the CLI, by their numbers.
#pragma once

namespace vela {

// Message numbers used by the application.
enum AppMessageId : int {
  kMsgAbout = 101,
  kMsgInitFailed = 102,
  kMsgQuitQuestion = 103,
  kMsgCheckUsable = 107,
  kMsgCheckUnusable = 108,
  kMsgUnsavedQuit = 110,
  kMsgNoAdapter = 112,
  kMsgUnsupportedOs = 113,
  kMsgAlreadyRunning = 114,
  kMsgNoSettings = 117,
  kMsgNoPrivilege = 119,
  kMsgMailFailed = 120,
  kMsgDetectionFinishing = 122,
  kMsgDetectionFinished = 123,
  kMsgNoCustomer = 126,
  kMsgTabRoute = 127,
  kMsgTabPorts = 128,
  kMsgBadCustomerName = 129,
  kMsgNext = 130,
  kMsgUnsavedRepeat = 134,
  kMsgBadLicence = 135,
  // The wizard's own: "ファイルに出力" failed (the system's reason goes under it).
  kMsgSaveFailed = 136,
};

// The text of a message (UTF-8), or "" for an unknown number.
const char* AppMessageText(int id);

// The caption of every message box.
inline constexpr const char* kMessageBoxCaption = "確認";

}  // namespace vela
