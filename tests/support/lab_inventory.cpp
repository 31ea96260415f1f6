// Loads the household lab's inventory file ("NODE KEY VALUE..." per line).
#include "lab_inventory.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  size_t begin = s.find_first_not_of(blanks);
  if (begin == std::string::npos) return {};
  size_t end = s.find_last_not_of(blanks);
  return s.substr(begin, end - begin + 1);
}

// Splits off the first blank-separated word of `line`, leaving the rest.
std::string TakeWord(std::string& line) {
  line = Trim(line);
  size_t cut = line.find_first_of(" \t");
  std::string word = line.substr(0, cut);
  line = cut == std::string::npos ? std::string() : Trim(line.substr(cut));
  return word;
}

}  // namespace

LabInventory LabInventory::Load(const std::string& path) {
  LabInventory inv;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::string rest = Trim(line);
    if (rest.empty() || rest[0] == '#') continue;
    std::string node = TakeWord(rest);
    std::string key = TakeWord(rest);
    if (node.empty() || key.empty()) continue;
    if (std::find(inv.nodes_.begin(), inv.nodes_.end(), node) == inv.nodes_.end()) {
      inv.nodes_.push_back(node);
    }
    inv.facts_[{node, key}] = rest;
  }
  return inv;
}

const LabInventory& LabInventory::Get() {
  static const LabInventory inventory = [] {
    const char* dir = std::getenv("VELA_LAB_DIR");
    if (dir == nullptr || *dir == '\0') return LabInventory();
    return Load(std::string(dir) + "/inventory");
  }();
  return inventory;
}

std::string LabInventory::Value(const std::string& node, const std::string& key) const {
  auto it = facts_.find({node, key});
  return it == facts_.end() ? std::string() : it->second;
}

std::vector<std::string> LabInventory::Nodes() const { return nodes_; }
