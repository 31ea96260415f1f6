// The FTP engine: creation, the resume hook and session pass-throughs.
#include "dis/proto/ftp_engine.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

bool TDisFtp_Initialize(TDisFtp* engine) {
  if (engine == nullptr) return false;
  *engine = TDisFtp{};
  engine->ftp = Ftp_New();
  if (engine->ftp == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisFtp_Initialize", "Ftp_New");
    return false;
  }
  engine->sessions = FtpSessionMgr_New(engine->ftp);
  if (engine->sessions == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisFtp_Initialize", "FtpSessionMgr_New");
    TFtp_Delete(engine->ftp);
    engine->ftp = nullptr;
    return false;
  }
  return true;
}

void TDisFtp_Finalize(TDisFtp* engine) {
  if (engine == nullptr) return;
  TFtpSessionMgr_Delete(engine->sessions);
  TFtp_Delete(engine->ftp);
  engine->sessions = nullptr;
  engine->ftp = nullptr;
}

TDisFtp* DisFtp_New() {
  auto* engine = static_cast<TDisFtp*>(calloc(1, sizeof(TDisFtp)));
  if (engine == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisFtp_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisFtp_Initialize(engine)) {
    free(engine);
    return nullptr;
  }
  return engine;
}

void TDisFtp_Delete(TDisFtp* engine) {
  if (engine == nullptr) return;
  TDisFtp_Finalize(engine);
  free(engine);
}

KEX_RESULT TDisFtp_SetResumeCallback(TDisFtp* engine, TDisResumeCallback callback, void* data) {
  if (engine == nullptr) return KEX_E_INVAL;
  engine->resume = callback;
  engine->resumeData = data;
  TFtp_SetResumeHook(engine->ftp, callback, data);
  return KEX_E_OK;
}

ListNode* TDisFtp_OpenSession(TDisFtp* engine, const char* url, TFtpSessionCallback callback, void* data,
                              TFtpResponseHook lineCallback, void* lineData) {
  if (engine == nullptr) return nullptr;
  return TFtpSessionMgr_OpenSession(engine->sessions, url, callback, data, lineCallback, lineData);
}

KEX_RESULT TDisFtp_ReleaseSession(TDisFtp* engine, ListNode* session) {
  if (engine == nullptr) return KEX_E_INVAL;
  return TFtpSessionMgr_ReleaseSession(engine->sessions, session);
}

KEX_RESULT TDisFtp_Progress(TDisFtp* engine) {
  if (engine == nullptr) return KEX_E_INVAL;
  return TFtp_Progress(engine->ftp);
}
