// SendMail: POP3 login, SMTP attempts, POP3 search and delete of the sent mail.
#include "report/mail_sender.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "report/mail_errors.h"
#include "report/pop3_connection.h"
#include "report/report_debug.h"
#include "report/smtp_connection.h"

namespace vela {
namespace {

constexpr int kCommandPauseMs = 500;
constexpr int kComposePauseMs = 1000;
constexpr int kAfterSendPauseMs = 2000;
constexpr int kPop3PauseMs = 500;
constexpr int kPop3RetryPauseMs = 2000;
constexpr int kPop3SearchDepth = 10;
constexpr int kSmtpAuthRefused = 535;  // authentication credentials invalid

int Scaled(const MailSenderSettings& s, int ms) {
  return static_cast<int>(static_cast<long long>(ms) * std::max(0, s.pausePercent) / 100);
}

void Sleep(const MailSenderSettings& s, int ms) {
  const int scaled = Scaled(s, ms);
  if (scaled > 0) std::this_thread::sleep_for(std::chrono::milliseconds(scaled));
}

MailSocketOptions SocketOptions(const MailSenderSettings& s, bool tls) {
  MailSocketOptions o;
  o.useTls = tls;
  o.timeoutMs = s.timeout > 0 ? s.timeout : 30000;
  o.caFile = s.caFile;
  return o;
}

// POP3 side of one SendMail call.
class Pop3Session {
 public:
  explicit Pop3Session(const MailSenderSettings& s) : s_(s), conn_(socket_) {}

  // 0 logged in, 1 connection or greeting failed, 2 login failed.
  int Login() {
    try {
      socket_.Connect(s_.pop3Server, s_.pop3Port, SocketOptions(s_, s_.pop3UseSSL));
      conn_.ReadGreeting();
      socket_.SetTimeouts(s_.timeout);
    } catch (const std::exception& e) {
      ReportDebugOut(e.what(), DiagLevel::kWarning);
      socket_.Close();
      return kMailConnectFailed;
    }
    try {
      conn_.Login(s_.pop3UserName, s_.pop3Password);
    } catch (const std::exception& e) {
      ReportDebugOut(e.what(), DiagLevel::kWarning);
      socket_.Close();
      return kMailLoginFailed;
    }
    return kMailSent;
  }

  // 0 found and deleted, 4 not found after every attempt, 5 STAT failed; a
  // failed new login ends the search too (4).
  int Search(const std::string& messageId) {
    const int attempts = std::max(1, s_.retryCount);
    try {
      for (int attempt = 0; attempt < attempts; ++attempt) {
        int count;
        try {
          count = conn_.Stat();
        } catch (const std::exception& e) {
          ReportDebugOut(e.what(), DiagLevel::kWarning);
          return 5;
        }
        conn_.MultiLine("LIST", "LIST");
        const int depth = std::min(count, kPop3SearchDepth);
        for (int i = 0; i < depth; ++i) {
          const int number = count - i;
          const auto lines = conn_.MultiLine(
              "TOP " + std::to_string(number) + " " + std::to_string(i), "TOP");
          bool id_found = false, mailer_found = false;
          for (const std::string& l : lines) {
            if (l.rfind("Message-ID: ", 0) == 0 && l.find(messageId) != std::string::npos)
              id_found = true;
            if (l.rfind("X-Mailer: ", 0) == 0 && l.find(s_.mailer) != std::string::npos)
              mailer_found = true;
          }
          if (id_found && mailer_found) {
            conn_.Command("DELE " + std::to_string(number), "DELE");
            conn_.Quit();
            return 0;
          }
        }
        conn_.Quit();
        if (attempt + 1 == attempts) return 4;
        socket_.Close();
        Sleep(s_, kPop3RetryPauseMs);
        if (Login() != kMailSent) throw Pop3Error("Authentication failed .", "login");
      }
    } catch (const std::exception& e) {
      ReportDebugOut(e.what(), DiagLevel::kWarning);
    }
    return 4;
  }

  void Drop() { socket_.Close(); }

 private:
  const MailSenderSettings& s_;
  MailSocket socket_;
  Pop3Connection conn_;
};

}  // namespace

MailSenderSettings ReadMailSenderSettings(const PropertyMap& m) {
  MailSenderSettings s;
  s.smtpServer = m.GetText("smtpServer", s.smtpServer);
  s.smtpPort = m.GetInt("smtpPort", s.smtpPort);
  s.smtpUseSSL = m.GetBool("smtpUseSSL", s.smtpUseSSL);
  s.smtpUserName = m.GetText("smtpUserName");
  s.smtpPassword = m.GetText("smtpPassword");
  s.pop3Server = m.GetText("pop3Server");
  s.pop3Port = m.GetInt("pop3Port", s.pop3Port);
  s.pop3UseSSL = m.GetBool("pop3UseSSL", s.pop3UseSSL);
  s.pop3UserName = m.GetText("pop3UserName");
  s.pop3Password = m.GetText("pop3Password");
  s.mailAddressFrom = m.GetText("mailAddressFrom");
  s.mailAddressTo = m.GetText("mailAddressTo");
  s.mailSubTitle = m.GetText("mailSubTitle", s.mailSubTitle);
  s.mailBody = m.GetText("mailBody");
  s.multiBody = m.GetText("multiBody");
  s.mailer = m.GetText("mailer", s.mailer);
  s.messageID = m.GetText("messageID");
  s.timeout = m.GetInt("timeout", s.timeout);
  s.retryCount = m.GetInt("retryCount", s.retryCount);
  s.retrySendCount = m.GetInt("retrySendCount", s.retrySendCount);
  s.caFile = m.GetText("caFile");
  s.pausePercent = m.GetInt("pausePercent", s.pausePercent);
  return s;
}

int SendSmtp(MailSenderSettings& s, const MailRandom& random) {
  int code = kMailNotAttempted;
  std::vector<std::string> envelope = s.recipients;
  if (!s.mailAddressTo.empty()) envelope = {s.mailAddressTo};
  const int pauseMs = Scaled(s, kCommandPauseMs);
  for (int attempt = 0; attempt < s.retrySendCount; ++attempt) {
    MailSocket socket;
    SmtpConnection smtp(socket, pauseMs);
    try {
      socket.Connect(s.smtpServer, s.smtpPort, SocketOptions(s, s.smtpUseSSL));
      smtp.ReadReply();
      socket.SetTimeouts(s.timeout);
    } catch (const std::exception& e) {
      ReportDebugOut(std::string("connect: ") + e.what(), DiagLevel::kWarning);
      code = kMailConnectFailed;
      continue;
    }
    try {
      smtp.Login(s.smtpUserName, s.smtpPassword);
    } catch (const SmtpError& e) {
      ReportDebugOut(std::string("login: ") + e.what(), DiagLevel::kWarning);
      smtp.Quit();
      code = kMailLoginFailed;
      // Refused credentials stay refused: trying them again only risks locking the account.
      if (e.code() == kSmtpAuthRefused) return code;
      continue;
    } catch (const std::exception& e) {
      ReportDebugOut(std::string("login: ") + e.what(), DiagLevel::kWarning);
      smtp.Quit();
      code = kMailLoginFailed;
      continue;
    }
    MailMessageInputs msg;
    msg.from = s.mailAddressFrom;
    msg.to = s.mailAddressTo;
    msg.recipients = s.recipients;
    msg.subject = s.mailSubTitle;
    msg.body = s.mailBody;
    msg.attachment = s.multiBody;
    msg.mailer = s.mailer;
    msg.messageId = MakeMessageId(s.smtpServer, random);
    msg.boundary = MakeBoundary(random);
    s.messageID = msg.messageId;
    const std::string message = ComposeMailMessage(msg);
    Sleep(s, kComposePauseMs);
    if (envelope.empty()) {
      ReportDebugOut("宛先が設定されていないです", DiagLevel::kWarning);
      return kMailDeliveryFailed;
    }
    try {
      smtp.Deliver(s.mailAddressFrom, envelope, message);
    } catch (const std::exception& e) {
      ReportDebugOut(std::string("deliver: ") + e.what(), DiagLevel::kWarning);
      code = kMailDeliveryFailed;
      continue;
    }
    smtp.Quit();
    socket.Close();
    Sleep(s, kAfterSendPauseMs);
    return kMailSent;
  }
  return code;
}

MailSendOutcome SendMailEx(const MailSendRequest& r, const PropertyMap& overrides,
                           const MailRandom& random) {
  PropertyMap map = overrides;
  map.Set("mailAddressFrom", r.from);
  if (r.recipients.size() == 1) map.Set("mailAddressTo", r.recipients.front());
  map.Set("smtpServer", r.server);
  map.Set("smtpUserName", r.userId);
  map.Set("smtpPassword", r.password);
  map.Set("smtpUseSSL", r.useTls);
  map.Set("pop3UseSSL", r.useTls);
  map.Set("mailSubTitle", r.subject);
  map.Set("mailBody", r.body);
  map.Set("smtpPort", static_cast<int32_t>(r.port));
  map.Set("multiBody", r.attachment);
  MailSenderSettings s = ReadMailSenderSettings(map);
  s.recipients = r.recipients;

  MailSendOutcome out;
  // Without a POP3 server there is nobody to log in to: the step is skipped
  // rather than spending a lookup and a refused connection.
  std::unique_ptr<Pop3Session> pop3;
  if (!s.pop3Server.empty()) {
    pop3 = std::make_unique<Pop3Session>(s);
    out.pop3Login = pop3->Login();
  }
  Sleep(s, kPop3PauseMs);
  out.code = SendSmtp(s, random);
  out.messageId = s.messageID;
  if (pop3 && out.pop3Login == kMailSent && !s.messageID.empty()) {
    Sleep(s, kPop3PauseMs);
    out.pop3Search = pop3->Search(s.messageID);
  }
  if (pop3) pop3->Drop();
  Sleep(s, kPop3PauseMs);
  return out;
}

int SendMail(const MailSendRequest& request, const PropertyMap& overrides) {
  return SendMailEx(request, overrides).code;
}

}  // namespace vela
