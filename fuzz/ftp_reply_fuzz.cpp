// FTP replies: each line as libcurl hands it over, split into code and text.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dis/proto/ftp_command.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  static TFtpCommand* command = [] {
    TFtpCommand* c = FtpCommand_New("ftp://127.0.0.1/");
    TFtpCommand_SetHook(
        c,
        [](int32_t code, const char* text, int32_t length, void* sum) {
          if (length < 0 || strlen(text) > static_cast<size_t>(length)) __builtin_trap();
          *static_cast<unsigned*>(sum) += static_cast<unsigned>(code) + static_cast<unsigned char>(text[length]);
        },
        new unsigned(0));
    return c;
  }();
  fuzz::Input in(data, size);
  while (in.left() > 0) FtpCommand_HeaderFunction(command, in.Line());
  return 0;
}
