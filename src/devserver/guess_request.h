// One request to the device server, from method, path and body to the HTTP
// status and text of the answer, without any network: the enciphered
// device-data-list in, the classified devices out.
#pragma once

#include <cstddef>
#include <string>

#include "devserver/classifier.h"
#include "server/deployment_settings.h"

namespace vela {

inline constexpr const char* kGuessPath = "device-data-list/guess";
inline constexpr const char* kOkapiContentType = "application/x-kexis-okapi";
inline constexpr size_t kDefaultMaxBodyBytes = 4u << 20;
inline constexpr size_t kDefaultMaxDevices = 4096;

struct GuessService {
  std::string prefix = "/";    // path before kGuessPath; begins and ends with "/"
  CbcKeyPair keys;             // of the server type this server answers
  size_t maxBodyBytes = kDefaultMaxBodyBytes;
  size_t maxDevices = kDefaultMaxDevices;
  const Classifier* classifier = nullptr;
};

struct GuessReply {
  int status = 200;
  std::string contentType;  // "text/xml; charset=utf-8" or "text/plain; charset=utf-8"
  std::string body;
  size_t devices = 0;       // devices classified
  std::string logNote;      // why a body was refused: for the server's log only
};

// The one answer to every body that does not decipher or read as a
// device-data-list: which step failed is not told to the client, so that the
// answers cannot be used to test guesses at the cipher's padding.
inline constexpr const char* kUnreadableBodyText = "bad request: not an enciphered device-data-list";

// "/", "okapi", "/okapi" and "/okapi/" all become "/okapi/" (or "/").
std::string NormalizePrefix(const std::string& prefix);

// What the path check alone answers: 0 when PATH is the guess path, 404 when it
// is not; 405 when it is but METHOD is not POST.
int CheckTarget(const GuessService& service, const std::string& method, const std::string& path);

// What method, path and content type alone answer (404, 405, 415); status 0
// when the request may go on to its body.
GuessReply PreCheckGuessRequest(const GuessService& service, const std::string& method, const std::string& path,
                                const std::string& contentType);

// The whole exchange. BODYTOOLARGE: the body was cut at maxBodyBytes.
GuessReply HandleGuessRequest(const GuessService& service, const std::string& method, const std::string& path,
                              const std::string& contentType, const std::string& body, bool bodyTooLarge);

}  // namespace vela
