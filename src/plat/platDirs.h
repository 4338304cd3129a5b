// Folders the program reads from and writes to.
//
// Stands in for the Windows program folder, the user's documents folder and the
// registry's home. The program folder is split in two here: read-only data
// (string tables, templates, page scripts) come from the data folder, and the
// files the program writes "beside the executable" (debug.log, the start-up
// marker, the command record) go to the state folder, which is writable.
#pragma once

#include <string>

namespace plat {

// Folder of the running executable, without a trailing '/'.
std::string ExecutableDir();

// MIRELTA_DATA_DIR, else share/mirelta beside the executable, else the source tree's res/.
std::string DataDir();

// MIRELTA_STATE_DIR, else $XDG_STATE_HOME/mirelta, else ~/.local/state/mirelta. Created on demand (0700).
std::string StateDir();

// MIRELTA_CONFIG_DIR, else $XDG_CONFIG_HOME/mirelta, else ~/.config/mirelta. Created on demand (0700).
std::string ConfigDir();

// XDG_DOCUMENTS_DIR, else $HOME/Documents; empty when neither can be found.
std::string DocumentsDir();

// Creates the folder and its parents, each level made here private to the
// user (0700); true when it exists afterwards.
bool MakeDirs(const std::string& path);

}  // namespace plat
