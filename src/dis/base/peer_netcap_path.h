// Where the capture helper (vela-netcap) is, and whether this process may trust
// and use it: only $VELA_NETCAP or the installed place are looked at (the build
// tree's helper only by test programs), and a helper that someone other than
// root or this process's user could replace is refused.
#pragma once

#include <string>

// The helper to run: $VELA_NETCAP when set, else the installed one
// (<prefix>/libexec/vela/vela-netcap, found from a program installed in
// <prefix>/bin or <prefix>/libexec/vela), else, in test programs only, the one
// their build tree made. False when there is none.
bool kexNetcapPathPeer(std::string* path);

// True when the helper at path, and every folder on its way from /, can be
// changed only by root or this process's user: owned by one of them, and
// neither group- nor world-writable (a root-owned sticky folder such as /tmp
// excepted, where nobody may rename what is not theirs). On false, why (may be
// null) says which file or folder and what is wrong with it.
bool kexNetcapTrustedPathPeer(const std::string& path, std::string* why);

// True when a helper is found, may be trusted, may be run by this process and
// holds CAP_NET_RAW in its file capabilities (or is set-user-ID root, or this
// process is root). On false, reason (may be null) says what is missing.
bool kexNetcapUsablePeer(std::string* reason);
