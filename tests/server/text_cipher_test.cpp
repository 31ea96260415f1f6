// Text cipher: CBC and CTR output checked against `openssl enc` on the same key,
// IV and bytes (text + NUL); Base64 framing; decryption rules.
#include <gtest/gtest.h>

#include <array>

#include <cstdio>
#include <fstream>
#include <string>

#include "loopback_servers.h"
#include "server/deployment_settings.h"
#include "server/text_cipher.h"

using namespace vela;

namespace {

std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string Hex(const uint8_t* bytes, size_t n) { return Hex(std::string(reinterpret_cast<const char*>(bytes), n)); }

// Base64 (one line) of what `openssl enc -<cipher>` makes of text + NUL.
std::string OpensslEncrypt(const std::string& cipher, const std::string& keyHex, const std::string& ivHex,
                           const std::string& text) {
  std::ofstream("plain.bin", std::ios::binary) << text << '\0';
  std::string cmd = "openssl enc -" + cipher + " -K " + keyHex + " -iv " + ivHex +
                    " -in plain.bin -a -A 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return "popen failed";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string Joined(const std::string& base64) {
  std::string out;
  for (char c : base64)
    if (c != '\n') out += c;
  return out;
}

// Every line ends in "\n"; all but the last hold exactly 72 characters.
void ExpectLines(const std::string& base64) {
  ASSERT_FALSE(base64.empty());
  EXPECT_EQ(base64.back(), '\n');
  size_t start = 0;
  while (start < base64.size()) {
    size_t nl = base64.find('\n', start);
    ASSERT_NE(nl, std::string::npos);
    size_t len = nl - start;
    if (nl + 1 < base64.size()) EXPECT_EQ(len, 72u);
    else EXPECT_LE(len, 72u);
    EXPECT_GT(len, 0u);
    start = nl + 1;
  }
}

const std::string kTexts[] = {
    "",
    "fifteen bytes!!",
    "sixteen bytes!!!",
    "パスワード",
    std::string(200, 'x') + "<devices><device mac=\"02:00:00:00:00:01\"/></devices>",
};

TEST(TextCipher, CbcMatchesOpenssl) {
  const std::string key = "Qr7vLm2xKp9wTn4z", iv = "h3JcY8sWf1BdGq6e";
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text);
    std::string enc = TextCipher(key, iv).Encrypt(text);
    EXPECT_EQ(Joined(enc), OpensslEncrypt("aes-128-cbc", Hex(key), Hex(iv), text));
    ExpectLines(enc);
    EXPECT_EQ(TextCipher(key, iv).Decrypt(enc), text + std::string(1, '\0'));
  }
}

TEST(TextCipher, CbcBlockCounts) {
  // The empty text is one padded block holding the NUL; 15 bytes + NUL fill a
  // block and padding adds a second one.
  EXPECT_EQ(TextCipher("k", "v").Encrypt("").size(), 24u + 1u);
  EXPECT_EQ(TextCipher("k", "v").Encrypt(std::string(15, 'a')).size(), 44u + 1u);
  // A missing key and IV are zero bytes.
  EXPECT_EQ(Joined(TextCipher("", "").Encrypt("abc")),
            OpensslEncrypt("aes-128-cbc", std::string(32, '0'), std::string(32, '0'), "abc"));
}

TEST(TextCipher, CtrMatchesOpensslAndIsNotPadded) {
  std::array<uint8_t, 32> key{};
  std::array<uint8_t, 16> counter{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
  for (size_t i = 0; i < counter.size(); ++i) counter[i] = static_cast<uint8_t>(0xf0 + i);
  counter[15] = 0xfe;  // the counter carries into the next byte within a long text
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text);
    std::string enc = TextCipher(key, counter).Encrypt(text);
    EXPECT_EQ(Joined(enc), OpensslEncrypt("aes-256-ctr", Hex(key.data(), 32), Hex(counter.data(), 16), text));
    ExpectLines(enc);
    std::string plain = TextCipher(key, counter).Decrypt(enc);
    EXPECT_EQ(plain, text + std::string(1, '\0'));  // the NUL stays part of the answer
  }
  // Ciphertext length = text + NUL: 5 bytes -> 8 Base64 characters.
  EXPECT_EQ(TextCipher(key, counter).Encrypt("four").size(), 8u + 1u);
}

TEST(TextCipher, DecryptRules) {
  TextCipher ctr;
  EXPECT_EQ(ctr.Decrypt(""), "");
  EXPECT_EQ(TextCipher().Decrypt(" \r\n\t "), "");
  // Line breaks and other non-alphabet characters anywhere are skipped.
  std::string enc = TextCipher().Encrypt("mail-password");
  std::string broken;
  for (size_t i = 0; i < enc.size(); ++i) {
    broken += enc[i];
    if (i % 5 == 2) broken += "\r\n ";
  }
  EXPECT_EQ(TextCipher().Decrypt(broken), std::string("mail-password") + '\0');
  // CBC input that is not whole blocks decrypts to nothing instead of failing.
  EXPECT_EQ(TextCipher("k", "v").Decrypt("QUJD"), "");
}

// Every message starts from the IV or initial counter block, however often one
// object is used and whatever the previous message was (garbage included).
TEST(TextCipher, EveryMessageStartsAfreshOnAReusedObject) {
  const std::array<uint8_t, 32> key{1, 2, 3};
  const std::array<uint8_t, 16> counter{9, 8, 7};
  TextCipher cbc("0123456789abcdef", "fedcba9876543210");
  TextCipher ctr(key, counter);
  for (TextCipher* c : {&cbc, &ctr}) {
    const std::string first = c->Encrypt("one message");
    EXPECT_EQ(c->Encrypt("one message"), first);
    (void)c->Decrypt("q4vEjrWeJAA=WLog2BaseeJ\n");  // a broken input from the fuzzer
    EXPECT_EQ(c->Decrypt(first), std::string("one message") + '\0');
    EXPECT_EQ(c->Decrypt(c->Encrypt("another")), std::string("another") + '\0');
  }
}

TEST(TextCipher, DefaultCtrKeysComeFromTheDeploymentSettings) {
  DeploymentSettings builtIn = BuiltInDeploymentSettings();
  std::string withBuiltIn = TextCipher(builtIn.ctrKey, builtIn.ctrCounter).Encrypt("secret");
  EXPECT_EQ(TextCipher().Encrypt("secret"), withBuiltIn);
  vela_test::ScopedEnv key("VELA_CTR_KEY", std::string(64, 'a'));
  vela_test::ScopedEnv counter("VELA_CTR_COUNTER", std::string(32, '0'));
  std::string withEnv = TextCipher().Encrypt("secret");
  EXPECT_NE(withEnv, withBuiltIn);
  EXPECT_EQ(Joined(withEnv), OpensslEncrypt("aes-256-ctr", std::string(64, 'a'), std::string(32, '0'), "secret"));
}

}  // namespace
