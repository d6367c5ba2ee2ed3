#pragma once
// A part of a file in the source tree that a program makes: the lines
// between a marker line holding "BEGIN <name>" and one holding
// "END <name>", each written in the file's own comment form
// ("<!-- BEGIN classic-settings ... -->", ".\" END settings-options").
// frostel-texts (tools/texts) compares such parts of frostel.xml and
// frostel.6 with what the settings table makes, and writes them anew.
#include <string>

#include "host/host_result.h"

namespace hostkit {

// `file` with the lines between `name`'s two marker lines replaced by
// `lines` (each ending in a newline), in *out. A failure names what is
// wrong with the markers: missing, there twice, or END before BEGIN.
HostResult ReplaceGeneratedRegion(const std::string& file, const std::string& name, const std::string& lines,
                                  std::string* out);

// How `made` differs from `file`, for a message: the first lines that
// differ (at most `shown`), numbered as in `file`, each as the file has it
// and as it should be; empty when they are the same.
std::string LineDifferences(const std::string& file, const std::string& made, int shown = 8);

}  // namespace hostkit
