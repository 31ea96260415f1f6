// Option values shared by the command-line front-ends.
#include "cli/cli_args.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vela {

bool ParseIntArg(const std::string& text, int low, int high, int* out) {
  // Digits with an optional minus: strtol alone would also take blanks and "+".
  if (text.empty() || text.size() > 16 || (text[0] != '-' && (text[0] < '0' || text[0] > '9'))) return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  *out = static_cast<int>(value);
  return true;
}

bool ParsePortListArg(const std::string& text, std::vector<int>* out) {
  std::vector<int> ports;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int port = 0;
    if (!ParseIntArg(item, 1, 65535, &port)) return false;
    ports.push_back(port);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  *out = std::move(ports);
  return true;
}

bool HasControlCharacter(const std::string& text) {
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

namespace {

// "--name" of the long option whose value is VALUE, "-c" of a short one.
std::string OptionText(int value, const option* longs) {
  for (const option* o = longs; o->name != nullptr; ++o)
    if (o->flag == nullptr && o->val == value) return std::string("--") + o->name;
  if (value > 0 && value < 256) return std::string("-") + static_cast<char>(value);
  return std::string();
}

}  // namespace

bool ParseGetopt(const std::vector<std::string>& args, const char* shorts, const option* longs,
                 const std::function<bool(int, const std::string&)>& take, std::string* error,
                 std::vector<std::string>* operands) {
  std::vector<std::string> copies;
  copies.reserve(args.size() + 1);
  copies.push_back("program");
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : copies) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());
  const std::string optstring = std::string(":") + shorts;

  // getopt_long keeps its place in globals: optind 0 starts it afresh, and
  // opterr 0 leaves the messages to us (one line each).
  optind = 0;
  opterr = 0;
  for (;;) {
    const int c = getopt_long(argc, argv.data(), optstring.c_str(), longs, nullptr);
    if (c == -1) break;
    const std::string given = Shown(optind > 0 && optind <= argc ? argv[optind - 1] : "");
    if (c == ':') {
      const std::string name = OptionText(optopt, longs);
      *error = "option " + (name.empty() ? given : name) + " needs a value";
      return false;
    }
    if (c == '?') {
      const std::string name = optopt != 0 ? OptionText(optopt, longs) : std::string();
      if (optopt != 0 && name.rfind("--", 0) == 0) {
        *error = "option " + name + " takes no value";
      } else if (optopt > 0 && optopt < 256) {
        *error = "unknown option -" + Shown(std::string(1, static_cast<char>(optopt)));
      } else {
        *error = "unknown or ambiguous option '" + given + "'";
      }
      return false;
    }
    if (!take(c, optarg != nullptr ? optarg : "")) return false;
  }
  if (optind < argc && operands == nullptr) {
    *error = "unexpected argument '" + Shown(argv[optind]) + "'";
    return false;
  }
  for (int i = optind; i < argc; ++i) operands->push_back(argv[i]);
  return true;
}

}  // namespace vela
