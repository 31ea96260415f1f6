// SMTP replies: greeting, EHLO capabilities and multi-line replies as the
// connection reads them, then the offered mechanisms.
#include "mail_reply_fuzz.h"
#include "report/smtp_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WithServerSaying(data, size, [](vela::MailSocket& socket) {
    vela::SmtpConnection smtp(socket, 0);
    for (;;) {
      smtp.ReadReply();
      (void)vela::SmtpOfferedMechanisms(smtp.Replies());
    }
  });
  return 0;
}
