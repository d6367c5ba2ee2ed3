// The command line of Frostel.scr (everything after the program name) as the
// system hands it to the saver's host: the input is the text, cut at its
// first NUL.
//
// Checks: the mode is one of the five; only a preview and the configuration
// dialog carry a window, and a preview always has one; blanks before the
// switch and the case of its letter change nothing; and the command written
// back in the system's own form ("/p 1234", "/c:1234", ...) parses to the
// same mode and window.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "shell/command_line.h"

namespace {

bool Same(const SaverCommand& a, const SaverCommand& b) { return a.mode == b.mode && a.window == b.window; }

// The command as the system writes it; the window as a signed decimal, as
// the system writes a handle with its top bit set.
std::string Written(const SaverCommand& c) {
  char handle[32];
  std::snprintf(handle, sizeof handle, "%lld", static_cast<long long>(static_cast<std::int64_t>(c.window)));
  switch (c.mode) {
    case SaverMode::FullScreen: return "/s";
    case SaverMode::Preview: return std::string("/p ") + handle;
    case SaverMode::Configure: return c.window ? std::string("/c:") + handle : std::string();
    case SaverMode::ChangePassword: return "/a";
    case SaverMode::Invalid: break;
  }
  return "/?";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  const SaverCommand command = ParseSaverCommandLine(text.c_str());

  switch (command.mode) {
    case SaverMode::Preview: FUZZ_CHECK(command.window != 0); break;
    case SaverMode::Configure: break;
    case SaverMode::FullScreen:
    case SaverMode::ChangePassword:
    case SaverMode::Invalid: FUZZ_CHECK(command.window == 0); break;
    default: FUZZ_CHECK(!"a mode outside the five");
  }
  FUZZ_CHECK(Same(ParseSaverCommandLine(text.c_str()), command));
  FUZZ_CHECK(Same(ParseSaverCommandLine((" \t" + text).c_str()), command));

  // The switch letter in the other case.
  const std::size_t at = text.find_first_not_of(" \t\r\n");
  if (at != std::string::npos && at + 1 < text.size() && (text[at] == '/' || text[at] == '-')) {
    std::string other = text;
    char& letter = other[at + 1];
    if (letter >= 'a' && letter <= 'z') {
      letter = static_cast<char>(letter - 'a' + 'A');
    } else if (letter >= 'A' && letter <= 'Z') {
      letter = static_cast<char>(letter - 'A' + 'a');
    }
    FUZZ_CHECK(Same(ParseSaverCommandLine(other.c_str()), command));
  }

  if (command.mode != SaverMode::Invalid) {
    const std::string written = Written(command);
    FUZZ_CHECK(Same(ParseSaverCommandLine(written.c_str()), command));
  }
  return 0;
}
