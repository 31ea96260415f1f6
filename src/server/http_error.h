// The HTTP client's error codes and texts, and its two exception classes:
// HttpError (a code and its text) and HttpSystemError (a system error
// number behind code 15).
#pragma once

#include <exception>
#include <string>

namespace vela {

enum HttpErrorCode : int {
  kHttpNoError = 0,
  kHttpInvalidUrl = 1,
  kHttpNameNotResolved = 2,
  kHttpSecureFailure = 3,
  kHttpCannotConnect = 4,
  kHttpOutOfMemory = 5,
  kHttpProxyNoCredentials = 6,
  kHttpLocalPathNotFound = 7,
  kHttpLocalAccessDenied = 8,
  kHttpSharingViolation = 9,
  kHttpReceiveTimeout = 10,
  kHttpIncompleteFileSize = 11,
  kHttpSequentialError = 12,
  kHttpOtherThread = 13,
  kHttpSystemError = 15,
};

// System error numbers of the HTTP service that this client reports.
enum HttpSystemErrorNumber : int {
  kSysFileNotFound = 2,
  kSysTimeout = 12002,
  kSysInternalError = 12004,
  kSysNameNotResolved = 12007,
  kSysCannotConnect = 12029,
  kSysConnectionError = 12030,
  kSysHeaderNotFound = 12150,
  kSysInvalidServerResponse = 12152,
  kSysRedirectFailed = 12156,
  kSysSecureFailure = 12175,
};

// The text of an error code: "No error", "Invalid url", ... or "Unknown".
const char* HttpErrorText(int code);

// A failed request step: one of the codes above and its text.
class HttpError : public std::exception {
 public:
  explicit HttpError(int code) : code_(code), text_(HttpErrorText(code)) {}
  ~HttpError() override = default;
  const char* what() const noexcept override { return text_.c_str(); }
  virtual int Code() const { return code_; }

 protected:
  HttpError(int code, std::string text) : code_(code), text_(std::move(text)) {}

 private:
  int code_;
  std::string text_;
};

// A system error number behind a code (normally 15); its text names the number.
class HttpSystemError : public HttpError {
 public:
  // code is normally 15; the text follows from the system error number.
  explicit HttpSystemError(int systemError, int code = kHttpSystemError);
  // A system error whose message text is given (errors of the local file system).
  HttpSystemError(int systemError, const char* message, int code = kHttpSystemError);
  int SystemError() const { return systemError_; }

 private:
  int systemError_;
};

}  // namespace vela
