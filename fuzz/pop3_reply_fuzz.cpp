// POP3 replies: the greeting with its APOP time stamp, one-line replies and a
// multi-line answer, as the connection reads them.
#include "mail_reply_fuzz.h"
#include "report/pop3_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WithServerSaying(data, size, [](vela::MailSocket& socket) {
    vela::Pop3Connection pop3(socket);
    pop3.ReadGreeting();
    (void)pop3.Stat();
    for (;;) (void)pop3.MultiLine("TOP 1 0", "TOP");
  });
  return 0;
}
