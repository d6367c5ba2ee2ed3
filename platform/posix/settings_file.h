#pragma once
// Where the POSIX settings store keeps a key: the file that OpenSettingsKey
// reads and replaces, for programs that tell the user where it is.
#include <string>
#include <vector>

namespace platform {

// $XDG_CONFIG_HOME/frostel/<name>.conf (or ~/.config/frostel/...), <name>
// being the key path's last component in lower case; empty when neither an
// absolute XDG_CONFIG_HOME nor an absolute HOME is set.
std::string SettingsFilePath(const char* keyPath);

// Why SettingsFilePath is empty ("neither XDG_CONFIG_HOME nor HOME is set",
// "HOME (me) is a relative path, ..."); empty when it is not.
std::string NoSettingsFileReason();

// Why the last OpenSettingsKey or SettingsKey::Commit on this thread
// failed, for a message ("cannot read /home/me/.config/frostel/frostel.conf:
// Permission denied"); empty when it succeeded, or when a load found no file
// (which is no failure: the defaults hold).
std::string LastSettingsFileError();

// The lines that the last OpenSettingsKey on this thread read but could not
// take, one text each naming the file and the line ("/home/me/.config/
// frostel/frostel.conf line 3: \"000_103=+1\" is no setting ..."); empty
// when every line was a setting, a comment or blank.
std::vector<std::string> SettingsFileWarnings();

}  // namespace platform
