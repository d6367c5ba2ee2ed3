// How the system's command lines select the saver's mode.
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* arguments;
  SaverMode mode;
  std::uintptr_t window;
};

const Case kCases[] = {
    // No switch: configure.
    {nullptr, SaverMode::Configure, 0},
    {"", SaverMode::Configure, 0},
    {"   ", SaverMode::Configure, 0},
    {"hello", SaverMode::Configure, 0},
    // Full screen, either case, slash or hyphen.
    {"/s", SaverMode::FullScreen, 0},
    {"/S", SaverMode::FullScreen, 0},
    {"-s", SaverMode::FullScreen, 0},
    {"-S", SaverMode::FullScreen, 0},
    {"  /s  ", SaverMode::FullScreen, 0},
    {"/s:1", SaverMode::FullScreen, 0},
    // Preview: P or L and the parent window.
    {"/p 1234", SaverMode::Preview, 1234},
    {"/P 1234", SaverMode::Preview, 1234},
    {"-l 99", SaverMode::Preview, 99},
    {"/L\t77", SaverMode::Preview, 77},
    {"/p:4660", SaverMode::Preview, 4660},
    {"/p 18446744073709551615", SaverMode::Preview, ~static_cast<std::uintptr_t>(0)},
    {"/p -2", SaverMode::Preview, static_cast<std::uintptr_t>(0) - 2},
    // A preview without a usable window does nothing.
    {"/p", SaverMode::Invalid, 0},
    {"/p 0", SaverMode::Invalid, 0},
    {"/p abc", SaverMode::Invalid, 0},
    {"/p 12ab", SaverMode::Invalid, 0},
    {"/p 18446744073709551616", SaverMode::Invalid, 0},
    {"/p 99999999999999999999999", SaverMode::Invalid, 0},
    // Configure, with an optional owner after ':' (or a blank).
    {"/c", SaverMode::Configure, 0},
    {"/C", SaverMode::Configure, 0},
    {"/c:5678", SaverMode::Configure, 5678},
    {"-C:5678", SaverMode::Configure, 5678},
    {"/c 5678", SaverMode::Configure, 5678},
    {"/c:", SaverMode::Configure, 0},
    {"/c:junk", SaverMode::Configure, 0},
    // Password change.
    {"/a", SaverMode::ChangePassword, 0},
    {"/A 1234", SaverMode::ChangePassword, 0},
    // Unknown switches.
    {"/x", SaverMode::Invalid, 0},
    {"/", SaverMode::Invalid, 0},
    {"-", SaverMode::Invalid, 0},
    {"/save", SaverMode::Invalid, 0},
    {"/pp 12", SaverMode::Invalid, 0},
};

TEST(SaverCommandLine, Table) {
  for (const Case& c : kCases) {
    const SaverCommand command = ParseSaverCommandLine(c.arguments);
    const char* shown = c.arguments ? c.arguments : "(null)";
    EXPECT_EQ(command.mode, c.mode) << shown;
    EXPECT_EQ(command.window, c.window) << shown;
  }
}

}  // namespace
