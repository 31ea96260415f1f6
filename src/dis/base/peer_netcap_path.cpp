// Finding the capture helper, checking who could replace it, and whether it can
// capture for this process.
#include "dis/base/peer_netcap_path.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dis/base/peer_program_folder.h"

// Defined only in test programs (tests/support): the helper of the build tree
// they were built in. Installed programs never look there.
extern "C" const char* const vela_netcap_build_tree_helper __attribute__((weak));

namespace {

bool Exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The installed helper, when this program is one of the installed ones.
std::string InstalledHelper() {
  const std::string folder = kexProgramFolderPeer();
  const std::string helperFolder = "/" VELA_INSTALL_LIBEXECDIR "/vela/";
  const std::string binFolder = "/" VELA_INSTALL_BINDIR "/";
  std::string prefix;
  if (EndsWith(folder, helperFolder)) {
    prefix = folder.substr(0, folder.size() - helperFolder.size());
  } else if (EndsWith(folder, binFolder)) {
    prefix = folder.substr(0, folder.size() - binFolder.size());
  } else {
    return {};
  }
  return prefix + helperFolder + "vela-netcap";
}

// What is wrong with one file or folder of the helper's path, or "".
std::string Untrusted(const std::string& path, const struct stat& st, bool folder) {
  if (st.st_uid != 0 && st.st_uid != geteuid()) {
    return path + " belongs to user " + std::to_string(st.st_uid) + ", neither root nor this user";
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return {};
  if (folder && (st.st_mode & S_ISVTX) != 0 && st.st_uid == 0) return {};
  return path + ((st.st_mode & S_IWOTH) != 0 ? " is writable by every user" : " is writable by its group");
}

}  // namespace

bool kexNetcapPathPeer(std::string* path) {
  const char* chosen = std::getenv("VELA_NETCAP");
  if (chosen != nullptr && chosen[0] != '\0') {
    *path = chosen;
    return true;
  }
  const std::string installed = InstalledHelper();
  if (Exists(installed)) {
    *path = installed;
    return true;
  }
  if (&vela_netcap_build_tree_helper != nullptr && Exists(vela_netcap_build_tree_helper)) {
    *path = vela_netcap_build_tree_helper;
    return true;
  }
  return false;
}

bool kexNetcapTrustedPathPeer(const std::string& path, std::string* why) {
  std::string problem;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) {
    problem = path + ": " + std::strerror(errno);
  } else {
    std::string at = resolved;
    bool folder = false;
    while (problem.empty()) {
      struct stat st;
      if (stat(at.c_str(), &st) != 0) {
        problem = at + ": " + std::strerror(errno);
        break;
      }
      problem = Untrusted(at, st, folder);
      if (at == "/") break;
      const size_t slash = at.rfind('/');
      at = slash == 0 ? "/" : at.substr(0, slash);
      folder = true;
    }
  }
  if (problem.empty()) return true;
  if (why != nullptr) *why = "the capture helper is not run: " + problem;
  return false;
}

bool kexNetcapUsablePeer(std::string* reason) {
  std::string path;
  std::string why;
  struct stat st;
  struct statvfs fs;
  if (!kexNetcapPathPeer(&path)) {
    why = "the capture helper vela-netcap is not installed";
  } else if (access(path.c_str(), X_OK) != 0 || stat(path.c_str(), &st) != 0) {
    const int error = errno;
    why = path + ": " + std::strerror(error);
    if (error == EACCES) why += " (members of the group vela may run it)";
  } else if (!kexNetcapTrustedPathPeer(path, &why)) {
    // why says it
  } else if (prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1) {
    why = "this process may not gain privileges (no_new_privs), so " + path + " cannot capture";
  } else if (statvfs(path.c_str(), &fs) == 0 && (fs.f_flag & ST_NOSUID) != 0) {
    why = path + " is on a file system mounted nosuid, which ignores its capabilities";
  } else if (geteuid() == 0 || (st.st_uid == 0 && (st.st_mode & S_ISUID) != 0)) {
    return true;  // root, or becoming root, gets every capability on running it
  } else {
    cap_t caps = cap_get_file(path.c_str());
    cap_flag_value_t raw = CAP_CLEAR;
    if (caps != nullptr) {
      cap_get_flag(caps, CAP_NET_RAW, CAP_PERMITTED, &raw);
      cap_free(caps);
    }
    if (raw == CAP_SET) return true;
    why = path + " has not been given CAP_NET_RAW (setcap cap_net_raw+ep)";
  }
  if (reason != nullptr) *reason = why;
  return false;
}
