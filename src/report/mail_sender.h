// The mail sender: delivers one message over SMTP (plain or TLS from the first
// byte), retrying whole attempts, with the POP3 login before and the search
// and delete of the sent message after. Answers a small result code.
#pragma once

#include <string>
#include <vector>

#include "report/mail_message.h"
#include "server/property_map.h"

namespace vela {

// Result codes of SendMail.
enum MailResult : int {
  kMailSent = 0,
  kMailConnectFailed = 1,  // connection, TLS or greeting failed
  kMailLoginFailed = 2,    // EHLO or authentication failed
  kMailDeliveryFailed = 3, // envelope or data refused, or no recipient
  kMailNotAttempted = 6,   // no SMTP attempt allowed
};

// The mail sender's settings, read from a property map (names below) with
// these defaults. The recipient list is kept beside the map.
struct MailSenderSettings {
  std::string smtpServer;           // "smtpServer"
  int smtpPort = 465;               // "smtpPort"
  bool smtpUseSSL = false;          // "smtpUseSSL"
  std::string smtpUserName;         // "smtpUserName"
  std::string smtpPassword;         // "smtpPassword"
  std::string pop3Server;           // "pop3Server"
  int pop3Port = 995;               // "pop3Port"
  bool pop3UseSSL = false;          // "pop3UseSSL"
  std::string pop3UserName;         // "pop3UserName"
  std::string pop3Password;         // "pop3Password"
  std::string mailAddressFrom;      // "mailAddressFrom"
  std::string mailAddressTo;        // "mailAddressTo": the single recipient
  std::string mailSubTitle = "No subject";  // "mailSubTitle"
  std::string mailBody;             // "mailBody"
  std::string multiBody;            // "multiBody": the attachment bytes
  std::string mailer = kDefaultMailer;      // "mailer"
  std::string messageID;            // "messageID": set by the sender
  int timeout = 30000;              // "timeout", ms
  int retryCount = 5;               // "retryCount": POP3 search attempts
  int retrySendCount = 10;          // "retrySendCount": SMTP attempts
  // Beyond the classic names, for the lab and for tests:
  std::string caFile;               // "caFile": extra trusted CAs besides the system roots
  int pausePercent = 100;           // "pausePercent": scale of the fixed pauses
  std::vector<std::string> recipients;
};

MailSenderSettings ReadMailSenderSettings(const PropertyMap& map);

// What the caller of SendMail gives.
struct MailSendRequest {
  std::string from;
  std::vector<std::string> recipients;
  std::string server;
  int port = 465;
  std::string userId;
  std::string password;
  bool useTls = false;
  std::string subject;     // UTF-8
  std::string body;        // UTF-8
  std::string attachment;  // bytes; empty = none
};

struct MailSendOutcome {
  int code = kMailNotAttempted;
  std::string messageId;  // of the last attempt; empty when none composed
  int pop3Login = kMailNotAttempted;  // 0 logged in, 1 connect/greeting, 2 login
  int pop3Search = -1;                // -1 not run, 0 found and deleted, 4 not found, 5 STAT failed
};

// Sends one mail. OVERRIDES may set any other name of the settings table
// ("timeout", "retrySendCount", "pop3Server", "caFile", "pausePercent", ...);
// the request's fields win over it. RANDOM feeds the Message-ID and boundary.
MailSendOutcome SendMailEx(const MailSendRequest& request, const PropertyMap& overrides = {},
                           const MailRandom& random = DefaultMailRandom());

// SendMailEx's code alone.
int SendMail(const MailSendRequest& request, const PropertyMap& overrides = {});

// The SMTP part with settings already read: at most "retrySendCount" attempts.
int SendSmtp(MailSenderSettings& settings, const MailRandom& random);

}  // namespace vela
