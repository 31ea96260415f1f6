// Facts about the household lab that tests read instead of hard-coding
// addresses: the lab writes one fact per line, "NODE KEY VALUE...", to
// $VELA_LAB_DIR/inventory, and this class loads that file once.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

class LabInventory {
 public:
  // The inventory of the lab this process runs in ($VELA_LAB_DIR/inventory).
  // Loaded on first use; empty when the variable or the file is missing.
  static const LabInventory& Get();

  // Reads an inventory file; a missing or unreadable file gives an empty one.
  static LabInventory Load(const std::string& path);

  // The value of KEY for NODE (the rest of its line, surrounding blanks
  // removed); empty when the fact is absent.
  std::string Value(const std::string& node, const std::string& key) const;

  // Every node that has at least one fact, in order of first appearance.
  std::vector<std::string> Nodes() const;

  // True when the file held at least one fact.
  bool Loaded() const { return !facts_.empty(); }

 private:
  std::map<std::pair<std::string, std::string>, std::string> facts_;
  std::vector<std::string> nodes_;
};
