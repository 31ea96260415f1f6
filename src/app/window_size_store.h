// The wizard window's size between runs: a small private file in the user's
// state folder (0600, its folders 0700) holding "width=" and "height=" lines.
#pragma once

#include <string>

namespace vela {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool valid() const { return width > 0 && height > 0; }
};

// The file the wizard keeps its size in: state folder + "/wizard-window";
// empty when there is no state folder.
std::string DefaultWindowSizePath();

// The size stored at PATH; an invalid (zero) size when the file is missing,
// unreadable or holds no plausible size.
WindowSize LoadWindowSize(const std::string& path);

// Stores SIZE at PATH (replaced whole, 0600; missing folders made 0700).
// False when it cannot be written; the wizard then simply forgets it.
bool SaveWindowSize(const std::string& path, WindowSize size);

}  // namespace vela
