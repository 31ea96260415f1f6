// TFtp: FTP command transfers on one libcurl multi handle, advanced without
// blocking; each finished transfer becomes one of five transfer events.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/base/generic_list.h"
#include "dis/proto/ftp_command.h"

typedef void CURLM;

enum TFtpEvent : int32_t {
  FTP_EVENT_ESTABLISHED = 0,
  FTP_EVENT_LOGIN_DENIED = 1,
  FTP_EVENT_CONNECT_ERROR = 2,
  FTP_EVENT_TIMEOUT = 3,
  FTP_EVENT_FAILED = 4,
};

typedef void (*TFtpEventFunction)(int32_t event, ListNode* task, TFtpCommand* command, void* data);

struct TFtp {
  CURLM* multi;
  int32_t running;
  TGenericList tasks;
  TDisResumeCallback resume;
  void* resumeData;
};

TFtp* Ftp_New();
bool TFtp_Initialize(TFtp* ftp);
// Removes and deletes every command still held.
void TFtp_Delete(TFtp* ftp);
void TFtp_SetResumeHook(TFtp* ftp, TDisResumeCallback callback, void* data);
ListNode* TFtp_SendCommand(TFtp* ftp, TFtpCommand* command, TFtpEventFunction function, void* data);
// Removes the transfer and the task without an event; the command stays the caller's.
KEX_RESULT TFtp_CancelCommand(TFtp* ftp, ListNode* task);
KEX_RESULT TFtp_Progress(TFtp* ftp);
int32_t TFtp_TaskCount(const TFtp* ftp);
// The command of a task handle.
TFtpCommand* TFtp_TaskCommand(ListNode* task);
