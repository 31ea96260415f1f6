// The files the CLI writes on request (--save, --json): checked before any
// network work, written whole or not at all, with the system's reason when
// that fails.
#pragma once

#include <string>

namespace vela {

// Whether PATH can be written: not a directory, not a symbolic link, its
// folder present and writable. Creates no file that stays. False with the
// reason ("Permission denied", "Is a directory", ...) in *REASON.
bool CheckOutputFile(const std::string& path, std::string* reason);

// Writes DATA to a temporary file beside PATH and renames it over PATH, so a
// reader sees the old file or the whole new one. False with the reason.
bool WriteFileAtomically(const std::string& path, const std::string& data, std::string* reason);

// Whether DIR is a folder this process can create files in; false with the reason.
bool CheckWritableFolder(const std::string& dir, std::string* reason);

}  // namespace vela
