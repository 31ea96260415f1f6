// TDisFtp: the FTP engine held with the others: a TFtp and its session manager.
#pragma once

#include <cstdint>

#include "dis/proto/ftp_session.h"

struct TDisFtp {
  TFtp* ftp;
  TFtpSessionMgr* sessions;
  TDisResumeCallback resume;
  void* resumeData;
};

TDisFtp* DisFtp_New();
bool TDisFtp_Initialize(TDisFtp* engine);
void TDisFtp_Finalize(TDisFtp* engine);
void TDisFtp_Delete(TDisFtp* engine);
// Stores the host's resume callback and hooks the inner TFtp to it.
KEX_RESULT TDisFtp_SetResumeCallback(TDisFtp* engine, TDisResumeCallback callback, void* data);
ListNode* TDisFtp_OpenSession(TDisFtp* engine, const char* url, TFtpSessionCallback callback, void* data,
                              TFtpResponseHook lineCallback, void* lineData);
KEX_RESULT TDisFtp_ReleaseSession(TDisFtp* engine, ListNode* session);
// TFtp_Progress of the inner transfer engine.
KEX_RESULT TDisFtp_Progress(TDisFtp* engine);
