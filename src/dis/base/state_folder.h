// The user's private state folder for the survey's logs ($XDG_STATE_HOME/vela,
// else ~/.local/state/vela), and the creation of a folder path whose missing
// parts are made private (0700). Shared by the Discovery log and the
// application's diagnostics, so that both land in the same place.
#pragma once

#include <string>

// "$XDG_STATE_HOME/vela" when that is an absolute path, else "$HOME/.local/state/vela"
// (HOME, else the password database); empty when neither gives an absolute path.
std::string kexStateFolderPeer();

// Creates FOLDER and its missing parents, each 0700; folders that exist are
// left as they are. False with *error ("path: reason") when one cannot be made.
bool kexMakeFolderPathPeer(const std::string& folder, std::string* error);
