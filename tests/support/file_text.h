// Test helper: the whole of a file, as bytes in a string (empty when it cannot
// be read).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vela_test {

inline std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vela_test
