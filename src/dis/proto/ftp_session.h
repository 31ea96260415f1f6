// TFtpSession and TFtpSessionMgr: an FTP session as an open and a close
// command on one URL, with session events derived from the transfer events.
// No manager opens sessions today; the engine is held and driven idle.
#pragma once

#include <cstdint>

#include "dis/base/tlist.h"
#include "dis/proto/ftp_multi.h"

enum TFtpSessionStat : int32_t {
  FTP_SESSION_STAT_PEND_OPEN = 0,
  FTP_SESSION_STAT_OPEN = 1,
  FTP_SESSION_STAT_PEND_CLOSE = 2,
  FTP_SESSION_STAT_CLOSE = 3,
};
const char* FtpSessionStat_Name(int32_t stat);

enum TFtpSessionEvent : int32_t {
  FTP_SESSION_EVENT_OPENED = 0,
  FTP_SESSION_EVENT_CLOSED = 1,
  FTP_SESSION_EVENT_LOGIN_DENIED = 2,
  FTP_SESSION_EVENT_CONNECT_ERROR = 3,
  FTP_SESSION_EVENT_TIMEOUT = 4,
  FTP_SESSION_EVENT_FAILURE = 5,
};

struct TFtpSession;
typedef void (*TFtpSessionCallback)(int32_t event, TFtpSession* session, void* data);

struct TFtpSession {
  TFtp* ftp;  // not owned
  TString url;
  int32_t stat;
  TFtpSessionCallback callback;
  void* callbackData;
  TFtpResponseHook lineCallback;
  void* lineData;
  ListNode* current;  // the transfer in flight, or null
};

void TFtpSession_SetState(TFtpSession* session, int32_t stat);
KEX_RESULT TFtpSession_DoCommand(TFtpSession* session);
KEX_RESULT TFtpSession_Close(TFtpSession* session);
// The transfer event function of session commands (data is the session).
void FtpSession_EventCallback(int32_t event, ListNode* task, TFtpCommand* command, void* data);

struct TFtpSessionMgr {
  TFtp* ftp;  // not owned
  TList sessions;
};

TFtpSessionMgr* FtpSessionMgr_New(TFtp* ftp);
void TFtpSessionMgr_Delete(TFtpSessionMgr* mgr);
// A new session in state PEND_OPEN whose open command is already sent; its
// handle (list node) or null.
ListNode* TFtpSessionMgr_OpenSession(TFtpSessionMgr* mgr, const char* url, TFtpSessionCallback callback, void* data,
                                     TFtpResponseHook lineCallback, void* lineData);
TFtpSession* TFtpSessionMgr_GetSession(TFtpSessionMgr* mgr, ListNode* handle);
KEX_RESULT TFtpSessionMgr_ReleaseSession(TFtpSessionMgr* mgr, ListNode* handle);
