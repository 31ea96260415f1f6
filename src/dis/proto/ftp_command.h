// TFtpCommand: one libcurl FTP transfer that logs in, sends QUIT and hands
// every server response line (code and text) to its hook.
#pragma once

#include <cstdint>
#include <string_view>

#include "dis/base/kex_result.h"
#include "dis/base/tstring.h"

typedef void CURL;
struct curl_slist;

enum : int32_t { FTP_COMMAND_QUIT = 1, FTP_TIME_LIMIT_MS = 30000, FTP_CONNECT_LIMIT_MS = 30000 };

// code: the reply code; text: the rest of the line, blanks trimmed.
typedef void (*TFtpResponseHook)(int32_t code, const char* text, int32_t length, void* data);

struct TFtpCommand {
  CURL* transfer;
  TString url;
  TFtpResponseHook hook;
  void* hookData;
  int32_t kind;
  curl_slist* commands;
};

TFtpCommand* FtpCommand_New(const char* url);
bool TFtpCommand_Initialize(TFtpCommand* command, const char* url);
void TFtpCommand_Delete(TFtpCommand* command);
void TFtpCommand_SetHook(TFtpCommand* command, TFtpResponseHook hook, void* data);
KEX_RESULT TFtpCommand_Setup(TFtpCommand* command);
// One response line as libcurl delivers it.
void FtpCommand_HeaderFunction(TFtpCommand* command, std::string_view line);
