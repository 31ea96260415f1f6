// PrivateTempFolder: a folder of this run's own under TMPDIR (mkdtemp, 0700)
// for the downloaded settings, the temporary report and its archive, removed
// with everything in it when the object goes. Pointing TMPDIR at it makes every
// temporary file of the run land there, under names nobody else can plant.
#pragma once

#include <string>

namespace vela {

class PrivateTempFolder {
 public:
  PrivateTempFolder() = default;
  ~PrivateTempFolder() { Remove(); }
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

  // Creates "<TMPDIR>/<prefix>.XXXXXX"; false with *error ("folder: reason") when it cannot.
  bool Create(const std::string& prefix, std::string* error);
  // Sets TMPDIR to the folder for the rest of the run (no-op before Create).
  void UseAsTmpdir() const;
  // Removes the folder and what it holds; safe to call twice and from a signal's
  // last path before the process ends.
  void Remove();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vela
