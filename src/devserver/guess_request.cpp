// HandleGuessRequest: path and method, content type and size, decipherment with
// the server type's CBC key, the document, the classification and the answer.
#include "devserver/guess_request.h"

#include <cctype>
#include <vector>

#include "devserver/device_data_list_reader.h"
#include "devserver/guess_answer.h"
#include "server/text_cipher.h"

namespace vela {

namespace {

GuessReply Plain(int status, const std::string& text) {
  GuessReply r;
  r.status = status;
  r.contentType = "text/plain; charset=utf-8";
  r.body = text + "\n";
  return r;
}

// The media type of a Content-Type value: before any ";", trimmed, lower case.
std::string MediaType(const std::string& value) {
  std::string t = value.substr(0, value.find(';'));
  size_t b = 0, e = t.size();
  while (b < e && std::isspace(static_cast<unsigned char>(t[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(t[e - 1]))) --e;
  t = t.substr(b, e - b);
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

GuessReply Unreadable(const std::string& why) {
  GuessReply r = Plain(400, kUnreadableBodyText);
  r.logNote = why;
  return r;
}

}  // namespace

std::string NormalizePrefix(const std::string& prefix) {
  std::string p = prefix;
  if (p.empty() || p[0] != '/') p.insert(0, "/");
  if (p.back() != '/') p += '/';
  return p;
}

int CheckTarget(const GuessService& service, const std::string& method, const std::string& path) {
  if (path != service.prefix + kGuessPath) return 404;
  return method == "POST" ? 0 : 405;
}

GuessReply PreCheckGuessRequest(const GuessService& service, const std::string& method, const std::string& path,
                                const std::string& contentType) {
  const int target = CheckTarget(service, method, path);
  if (target == 404) return Plain(404, "not found");
  if (target == 405) return Plain(405, "method not allowed: POST only");
  if (MediaType(contentType) != kOkapiContentType) {
    return Plain(415, std::string("unsupported content type: ") + kOkapiContentType + " expected");
  }
  GuessReply go;
  go.status = 0;
  return go;
}

GuessReply HandleGuessRequest(const GuessService& service, const std::string& method, const std::string& path,
                              const std::string& contentType, const std::string& body, bool bodyTooLarge) {
  GuessReply early = PreCheckGuessRequest(service, method, path, contentType);
  if (early.status != 0) return early;
  if (bodyTooLarge || body.size() > service.maxBodyBytes) return Plain(413, "request body too large");
  if (service.classifier == nullptr) return Plain(500, "no classifier");

  // The body is Base64 of the enciphered document + one NUL. A wrong key almost
  // always fails the padding (empty text); a lucky padding still lacks the NUL.
  TextCipher cipher(service.keys.key, service.keys.iv);
  std::string xml = cipher.Decrypt(body);
  if (xml.empty() || xml.back() != '\0') return Unreadable("does not decipher");
  xml.pop_back();

  std::vector<DeviceFacts> devices;
  const ReadResult read = ReadDeviceDataList(xml.data(), xml.size(), service.maxDevices, &devices);
  if (read.status == ReadStatus::kTooManyDevices) return Plain(413, read.message);
  if (read.status != ReadStatus::kOk) return Unreadable(read.message);

  devices = MergeByMac(std::move(devices));
  std::vector<AnsweredDevice> answered;
  answered.reserve(devices.size());
  for (const DeviceFacts& d : devices) answered.push_back({d.mac, d.ip, service.classifier->Classify(d)});
  GuessReply reply;
  reply.contentType = "text/xml; charset=utf-8";
  reply.body = MakeGuessAnswer(answered);
  reply.devices = answered.size();
  return reply;
}

}  // namespace vela
