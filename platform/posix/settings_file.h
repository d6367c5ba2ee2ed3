#pragma once
// Where the POSIX settings store keeps a key: the file that OpenSettingsKey
// reads and replaces, for programs that tell the user where it is.
#include <string>

namespace platform {

// $XDG_CONFIG_HOME/frostel/<name>.conf (or ~/.config/frostel/...), <name>
// being the key path's last component in lower case; empty when neither an
// absolute XDG_CONFIG_HOME nor HOME is set.
std::string SettingsFilePath(const char* keyPath);

}  // namespace platform
