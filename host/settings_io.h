#pragma once
// Loading, saving and printing a saver's settings for a host with a command
// line (frostel, the Wayland host): the settings file of the POSIX store
// (platform/posix/settings_file.h), the options over it.
#include <string>

#include "app/basic_screen_saver.h"
#include "host/host_result.h"
#include "host/saver_options.h"

namespace hostkit {

// The stored settings, then the values the options gave over them. A
// missing file is no problem (the defaults hold); the message says why a
// file that is there could not be read ("cannot read PATH: Permission
// denied"), empty when nothing went wrong. A host that saves next says
// nothing of it: the save reports it itself, and refuses.
std::string LoadSettings(BasicScreenSaver& saver, const SettingValues& given);

// Stores every value as the user's choice, not only those the options
// changed. ok: "settings stored in PATH"; otherwise why not, with the file
// left as it was.
HostResult SaveSettings(BasicScreenSaver& saver);

// What -print-settings prints: the settings file, then each setting in use,
// one a line, each line ending in a newline.
std::string SettingsReport(BasicScreenSaver& saver);

// Loads, then saves or reports as the options ask: the whole of -save and
// -print-settings for a host. Returns the exit status for either (0, or 1
// for a failed save) and prints to stdout, or messages to stderr prefixed
// with "<program>: "; -1 when the options ask for neither and the host goes
// on to draw.
int RunSettingsCommands(const char* program, const SaverOptions& options, BasicScreenSaver& saver);

}  // namespace hostkit
