// FTP command transfers: settings, and the split of response lines into code and text.
#include "dis/proto/ftp_command.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "dis/base/kex_log.h"
#include "dis/proto/http_header_list.h"

namespace {

size_t HeaderCallback(char* bytes, size_t size, size_t count, void* data) {
  FtpCommand_HeaderFunction(static_cast<TFtpCommand*>(data), std::string_view(bytes, size * count));
  return size * count;
}

size_t DiscardCallback(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

bool TFtpCommand_Initialize(TFtpCommand* command, const char* url) {
  if (command == nullptr || url == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TFtpCommand_Initialize", "invalid argument.");
    return false;
  }
  *command = TFtpCommand{};
  command->transfer = curl_easy_init();
  if (command->transfer == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TFtpCommand_Initialize", "curl_easy_init");
    return false;
  }
  if (!TString_Initialize(&command->url, url, static_cast<int32_t>(strlen(url)))) {
    KEX_LOG(KEX_LOG_ERROR, "TFtpCommand_Initialize", "FixedString_NewCS");
    curl_easy_cleanup(command->transfer);
    return false;
  }
  command->kind = FTP_COMMAND_QUIT;
  return true;
}

TFtpCommand* FtpCommand_New(const char* url) {
  auto* command = static_cast<TFtpCommand*>(calloc(1, sizeof(TFtpCommand)));
  if (command == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "FtpCommand_New", "memory shortage.");
    return nullptr;
  }
  if (!TFtpCommand_Initialize(command, url)) {
    free(command);
    return nullptr;
  }
  return command;
}

void TFtpCommand_Delete(TFtpCommand* command) {
  if (command == nullptr) return;
  if (command->transfer != nullptr) curl_easy_cleanup(command->transfer);
  if (command->commands != nullptr) curl_slist_free_all(command->commands);
  TString_Finalize(&command->url);
  free(command);
}

void TFtpCommand_SetHook(TFtpCommand* command, TFtpResponseHook hook, void* data) {
  if (command == nullptr) return;
  command->hook = hook;
  command->hookData = data;
}

KEX_RESULT TFtpCommand_Setup(TFtpCommand* command) {
  if (command == nullptr) return KEX_E_INVAL;
  command->commands = curl_slist_append(command->commands, "QUIT");
  CURL* t = command->transfer;
  bool ok = command->commands != nullptr && curl_easy_setopt(t, CURLOPT_URL, command->url.data) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_HEADERFUNCTION, HeaderCallback) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_HEADERDATA, command) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_WRITEFUNCTION, DiscardCallback) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_TIMEOUT_MS, static_cast<long>(FTP_TIME_LIMIT_MS)) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FTP_CONNECT_LIMIT_MS)) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_NOBODY, 1L) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_QUOTE, command->commands) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_PROXY, "") == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(t, CURLOPT_PROTOCOLS_STR, "ftp") == CURLE_OK;
  if (!ok) {
    KEX_LOG(KEX_LOG_ERROR, "TFtpCommand_Setup", "curl_easy_setopt");
    return KEX_E_GENERIC;
  }
  return KEX_E_OK;
}

void FtpCommand_HeaderFunction(TFtpCommand* command, std::string_view line) {
  if (command == nullptr) return;
  line = HttpText_Trim(line);
  size_t split = line.find_first_of("- ");
  std::string code(line.substr(0, split));
  std::string_view text = split == std::string_view::npos ? std::string_view() : HttpText_Trim(line.substr(split + 1));
  if (command->hook == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "FtpCommand_HeaderFunction", "event callback function is not set.");
    return;
  }
  std::string copy(text);
  command->hook(static_cast<int32_t>(strtol(code.c_str(), nullptr, 10)), copy.c_str(),
                static_cast<int32_t>(copy.size()), command->hookData);
}
