// FTP sessions: each step is one command transfer; its outcome moves the
// session and becomes a session event.
#include "dis/proto/ftp_session.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"

namespace {

const char* const kStatNames[] = {"FTP_SESSION_STAT_PEND_OPEN", "FTP_SESSION_STAT_OPEN", "FTP_SESSION_STAT_PEND_CLOSE",
                                  "FTP_SESSION_STAT_CLOSE"};

void DeleteSession(TFtpSession* session) {
  if (session->current != nullptr) {
    TFtpCommand* command = TFtp_TaskCommand(session->current);
    TFtp_CancelCommand(session->ftp, session->current);
    TFtpCommand_Delete(command);
  }
  TString_Finalize(&session->url);
  free(session);
}

}  // namespace

const char* FtpSessionStat_Name(int32_t stat) {
  return stat >= 0 && stat <= FTP_SESSION_STAT_CLOSE ? kStatNames[stat] : "FTP_SESSION_EVENT_<Unknown>";
}

void TFtpSession_SetState(TFtpSession* session, int32_t stat) {
  if (session->stat != stat)
    KEX_LOG(KEX_LOG_INFO, "TFtpSession_SetState", "FTP session state changed; [%s]->[%s]",
            FtpSessionStat_Name(session->stat), FtpSessionStat_Name(stat));
  else
    KEX_LOG(KEX_LOG_INFO, "TFtpSession_SetState", "FTP session state not chagned; [%s]", FtpSessionStat_Name(stat));
  session->stat = stat;
}

KEX_RESULT TFtpSession_DoCommand(TFtpSession* session) {
  if (session == nullptr) return KEX_E_INVAL;
  TFtpCommand* command = FtpCommand_New(session->url.data);
  if (command == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TFtpSession_DoCommand", "FtpCommand_New");
    return KEX_E_GENERIC;
  }
  TFtpCommand_SetHook(command, session->lineCallback, session->lineData);
  if (TFtpCommand_Setup(command) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TFtpSession_DoCommand", "TFtpCommand_Setup");
    TFtpCommand_Delete(command);
    return KEX_E_GENERIC;
  }
  ListNode* task = TFtp_SendCommand(session->ftp, command, FtpSession_EventCallback, session);
  if (task == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TFtpSession_DoCommand", "TFtp_SendCommand");
    TFtpCommand_Delete(command);
    return KEX_E_GENERIC;
  }
  session->current = task;
  return KEX_E_OK;
}

KEX_RESULT TFtpSession_Close(TFtpSession* session) {
  if (session == nullptr) return KEX_E_INVAL;
  if (session->stat == FTP_SESSION_STAT_CLOSE) {
    KEX_LOG(KEX_LOG_WARN, "TFtpSession_Close", "invalid session state.");
    return KEX_E_ILLSTAT;
  }
  KEX_RESULT rc = TFtpSession_DoCommand(session);
  if (rc == KEX_E_OK) TFtpSession_SetState(session, FTP_SESSION_STAT_PEND_CLOSE);
  return rc;
}

void FtpSession_EventCallback(int32_t event, ListNode* /*task*/, TFtpCommand* command, void* data) {
  auto* session = static_cast<TFtpSession*>(data);
  session->current = nullptr;
  int32_t sessionEvent;
  if (event == FTP_EVENT_ESTABLISHED && session->stat == FTP_SESSION_STAT_PEND_OPEN) {
    TFtpSession_SetState(session, FTP_SESSION_STAT_OPEN);
    sessionEvent = FTP_SESSION_EVENT_OPENED;
  } else if (event == FTP_EVENT_ESTABLISHED) {
    TFtpSession_SetState(session, FTP_SESSION_STAT_CLOSE);
    sessionEvent = FTP_SESSION_EVENT_CLOSED;
  } else {
    sessionEvent = event + 1;  // login denied, connect error, time-out, failure
  }
  if (session->callback != nullptr)
    session->callback(sessionEvent, session, session->callbackData);
  else
    KEX_LOG(KEX_LOG_WARN, "FtpSession_EventCallback", "FTP session event callback is not set.");
  TFtpCommand_Delete(command);
}

TFtpSessionMgr* FtpSessionMgr_New(TFtp* ftp) {
  auto* mgr = static_cast<TFtpSessionMgr*>(calloc(1, sizeof(TFtpSessionMgr)));
  if (mgr == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "FtpSessionMgr_New", "memory shortage.");
    return nullptr;
  }
  mgr->ftp = ftp;
  TList_Initialize(&mgr->sessions);
  return mgr;
}

void TFtpSessionMgr_Delete(TFtpSessionMgr* mgr) {
  if (mgr == nullptr) return;
  while (ListNode* node = TList_First(&mgr->sessions)) TFtpSessionMgr_ReleaseSession(mgr, node);
  TList_Finalize(&mgr->sessions);
  free(mgr);
}

ListNode* TFtpSessionMgr_OpenSession(TFtpSessionMgr* mgr, const char* url, TFtpSessionCallback callback, void* data,
                                     TFtpResponseHook lineCallback, void* lineData) {
  if (mgr == nullptr || url == nullptr) return nullptr;
  auto* session = static_cast<TFtpSession*>(calloc(1, sizeof(TFtpSession)));
  if (session == nullptr || !TString_Initialize(&session->url, url, static_cast<int32_t>(strlen(url)))) {
    KEX_LOG(KEX_LOG_FATAL, "TFtpSessionMgr_OpenSession", "memory shortage.");
    free(session);
    return nullptr;
  }
  session->ftp = mgr->ftp;
  session->stat = FTP_SESSION_STAT_PEND_OPEN;
  session->callback = callback;
  session->callbackData = data;
  session->lineCallback = lineCallback;
  session->lineData = lineData;
  ListNode* node = TList_InsertAfter(&mgr->sessions, session);
  if (node == nullptr || TFtpSession_DoCommand(session) != KEX_E_OK) {
    if (node != nullptr) TList_Remove(&mgr->sessions, node);
    DeleteSession(session);
    return nullptr;
  }
  return node;
}

TFtpSession* TFtpSessionMgr_GetSession(TFtpSessionMgr* mgr, ListNode* handle) {
  return mgr != nullptr && handle != nullptr ? static_cast<TFtpSession*>(handle->item) : nullptr;
}

KEX_RESULT TFtpSessionMgr_ReleaseSession(TFtpSessionMgr* mgr, ListNode* handle) {
  if (mgr == nullptr || handle == nullptr) return KEX_E_INVAL;
  DeleteSession(static_cast<TFtpSession*>(handle->item));
  TList_Remove(&mgr->sessions, handle);
  KEX_LOG(KEX_LOG_INFO, "TFtpSessionMgr_ReleaseSession", "FTP session remains=[%d]", mgr->sessions.count);
  return KEX_E_OK;
}
