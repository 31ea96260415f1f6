// Texts of the HTTP client's error codes and of the system errors behind code 15.
#include "server/http_error.h"

#include <cstdio>

namespace vela {

const char* HttpErrorText(int code) {
  switch (code) {
    case 0: return "No error";
    case 1: return "Invalid url";
    case 2: return "Name not resolved";
    case 3: return "Secure failure";
    case 4: return "Cannot connect";
    case 5: return "Out of memory";
    case 6: return "Proxy no user id or password";
    case 7: return "Local file path not found";
    case 8: return "Local file access denied";
    case 9: return "Sharing violation";
    case 10: return "Receive timeout";
    case 11: return "Incomplete file size";
    case 12: return "Sequential error";
    case 13: return "Called by other thread";
    default: return "Unknown";
  }
}

namespace {

// The system's own message for the numbers this client raises; null for others.
const char* SystemMessage(int systemError) {
  switch (systemError) {
    case kSysFileNotFound: return "The system cannot find the file specified.";
    case kSysInternalError: return "An internal error occurred.";
    case kSysConnectionError: return "The connection with the server was terminated abnormally.";
    case kSysInvalidServerResponse: return "The server returned an invalid or unrecognized response.";
    case kSysRedirectFailed: return "The redirection failed because either the scheme changed or all attempts made to redirect failed.";
    default: return nullptr;
  }
}

std::string SystemErrorText(int systemError, const char* message, int code) {
  switch (systemError) {
    case kSysHeaderNotFound: return "WinHTTP Win32Error :ERROR_WINHTTP_HEADER_NOT_FOUND";
    case kSysSecureFailure: return "WinHTTP Win32Error :ERROR_WINHTTP_SECURE_FAILURE";
    case kSysTimeout: return "WinHTTP Win32Error :ERROR_WINHTTP_TIMEOUT";
    default: break;
  }
  char text[256];
  snprintf(text, sizeof(text), "Win32Error=%d %s(%d)", systemError, message ? message : "Unknown", code);
  return text;
}

}  // namespace

HttpSystemError::HttpSystemError(int systemError, int code)
    : HttpError(code, SystemErrorText(systemError, SystemMessage(systemError), code)),
      systemError_(systemError) {}

HttpSystemError::HttpSystemError(int systemError, const char* message, int code)
    : HttpError(code, SystemErrorText(systemError, message, code)), systemError_(systemError) {}

}  // namespace vela
