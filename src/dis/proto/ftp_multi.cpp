// The FTP multi-handle driver, shaped like the HTTP one.
#include "dis/proto/ftp_multi.h"

#include <type_traits>
#include <curl/curl.h>

#include <cstdlib>

#include "dis/base/kex_log.h"

namespace {

struct TFtpTask {
  TFtpCommand* command;
  TFtpEventFunction function;
  void* data;
};

int32_t EventOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      KEX_LOG(KEX_LOG_INFO, "TFtp_Progress", "FTP session established; ecode=[%d]", static_cast<int>(code));
      return FTP_EVENT_ESTABLISHED;
    case CURLE_LOGIN_DENIED:
      KEX_LOG(KEX_LOG_WARN, "TFtp_Progress", "FTP login denied.");
      return FTP_EVENT_LOGIN_DENIED;
    case CURLE_COULDNT_CONNECT:
      KEX_LOG(KEX_LOG_WARN, "TFtp_Progress", "FTP connect error.");
      return FTP_EVENT_CONNECT_ERROR;
    case CURLE_OPERATION_TIMEDOUT:
      KEX_LOG(KEX_LOG_WARN, "TFtp_Progress", "FTP request timeout.");
      return FTP_EVENT_TIMEOUT;
    default:
      KEX_LOG(KEX_LOG_WARN, "TFtp_Progress", "FTP request failed; ecode=[%d]", static_cast<int>(code));
      return FTP_EVENT_FAILED;
  }
}

}  // namespace

bool TFtp_Initialize(TFtp* ftp) {
  if (ftp == nullptr) return false;
  *ftp = TFtp{};
  ftp->multi = curl_multi_init();
  if (ftp->multi == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TFtp_Initialize", "curl_multi_init");
    return false;
  }
  if (!TGenericList_Initialize(&ftp->tasks, sizeof(TFtpTask))) {
    KEX_LOG(KEX_LOG_ERROR, "TFtp_Initialize", "TFtpTaskList_Initialize");
    curl_multi_cleanup(ftp->multi);
    return false;
  }
  return true;
}

TFtp* Ftp_New() {
  auto* ftp = static_cast<TFtp*>(calloc(1, sizeof(TFtp)));
  if (ftp == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "Ftp_New", "memory shortage.");
    return nullptr;
  }
  if (!TFtp_Initialize(ftp)) {
    free(ftp);
    return nullptr;
  }
  return ftp;
}

void TFtp_Delete(TFtp* ftp) {
  if (ftp == nullptr) return;
  while (ListNode* node = TList_First(&ftp->tasks)) {
    KEX_LOG(KEX_LOG_WARN, "TFtp_Delete", "FTP tasks remain. force to delete FTP commands.");
    TFtpCommand* command = TGenericList_Item<TFtpTask>(node)->command;
    curl_multi_remove_handle(ftp->multi, command->transfer);
    TGenericList_Remove(&ftp->tasks, node);
    TFtpCommand_Delete(command);
  }
  TGenericList_Finalize(&ftp->tasks);
  curl_multi_cleanup(ftp->multi);
  free(ftp);
}

void TFtp_SetResumeHook(TFtp* ftp, TDisResumeCallback callback, void* data) {
  if (ftp == nullptr) return;
  ftp->resume = callback;
  ftp->resumeData = data;
}

TFtpCommand* TFtp_TaskCommand(ListNode* task) {
  return task != nullptr ? TGenericList_Item<TFtpTask>(task)->command : nullptr;
}

int32_t TFtp_TaskCount(const TFtp* ftp) { return ftp != nullptr ? ftp->tasks.count : 0; }

ListNode* TFtp_SendCommand(TFtp* ftp, TFtpCommand* command, TFtpEventFunction function, void* data) {
  if (ftp == nullptr || command == nullptr) return nullptr;
  if (curl_multi_add_handle(ftp->multi, command->transfer) != CURLM_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TFtp_SendCommand", "curl_multi_add_handle");
    return nullptr;
  }
  const bool wasIdle = ftp->tasks.count == 0;
  TFtpTask task{command, function, data};
  ListNode* handle = TGenericList_Append(&ftp->tasks, &task);
  if (handle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TFtp_SendCommand", "TFtpTaskList_Append");
    curl_multi_remove_handle(ftp->multi, command->transfer);
    return nullptr;
  }
  if (wasIdle) {
    if (ftp->resume != nullptr)
      ftp->resume(ftp->resumeData);
    else
      KEX_LOG(KEX_LOG_WARN, "TFtp_SendCommand", "resume callback is not set.");
  }
  KEX_LOG(KEX_LOG_INFO, "TFtp_SendCommand", "FTP task remains=[%d]", ftp->tasks.count);
  return handle;
}

KEX_RESULT TFtp_CancelCommand(TFtp* ftp, ListNode* task) {
  if (ftp == nullptr || task == nullptr) return KEX_E_INVAL;
  TFtpCommand* command = TGenericList_Item<TFtpTask>(task)->command;
  curl_multi_remove_handle(ftp->multi, command->transfer);
  TGenericList_Remove(&ftp->tasks, task);
  return KEX_E_OK;
}

KEX_RESULT TFtp_Progress(TFtp* ftp) {
  if (ftp == nullptr) return KEX_E_INVAL;
  int ready = 0;
  if (curl_multi_wait(ftp->multi, nullptr, 0, 0, &ready) != CURLM_OK) KEX_LOG(KEX_LOG_ERROR, "TFtp_Progress", "select");
  int running = 0;
  while (curl_multi_perform(ftp->multi, &running) == CURLM_CALL_MULTI_PERFORM) {
  }
  ftp->running = running;
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(ftp->multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURL* transfer = msg->easy_handle;
    const CURLcode code = msg->data.result;
    ListNode* node = TList_First(&ftp->tasks);
    while (node != nullptr && TGenericList_Item<TFtpTask>(node)->command->transfer != transfer)
      node = TList_Next(&ftp->tasks, node);
    if (node == nullptr) continue;
    TFtpTask task = *TGenericList_Item<TFtpTask>(node);
    curl_multi_remove_handle(ftp->multi, transfer);
    const int32_t event = EventOf(code);
    // Called back while the task is still listed; removed right after.
    if (task.function != nullptr)
      task.function(event, node, task.command, task.data);
    else
      KEX_LOG(KEX_LOG_WARN, "TFtp_Progress", "event callback is not set.");
    TGenericList_Remove(&ftp->tasks, node);
  }
  return ftp->tasks.count > 0 ? KEX_E_WOULDBLOCK : KEX_E_OK;
}

// The list copies its elements byte for byte.
static_assert(std::is_trivially_copyable_v<TFtpTask>, "TFtpTask is copied with memcpy");
