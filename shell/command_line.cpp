#include "shell/command_line.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// A window handle written as a decimal number, as the system writes it. A
// leading '-' is taken as the system's signed writing of the same handle.
// False when there is no number, it does not fit, or something other than
// blanks follows it.
bool ReadHandle(const char* p, std::uintptr_t* out) {
  p = SkipBlanks(p);
  bool negative = false;
  if (*p == '-' || *p == '+') negative = (*p++ == '-');
  if (*p < '0' || *p > '9') return false;
  std::uintptr_t value = 0;
  const std::uintptr_t limit = ~static_cast<std::uintptr_t>(0);
  while (*p >= '0' && *p <= '9') {
    const unsigned digit = static_cast<unsigned>(*p++ - '0');
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (*SkipBlanks(p) != '\0') return false;
  *out = negative ? static_cast<std::uintptr_t>(0) - value : value;
  return true;
}

}  // namespace

SaverCommand ParseSaverCommandLine(const char* arguments) {
  SaverCommand command;
  if (!arguments) return command;
  const char* p = SkipBlanks(arguments);
  // Anything that is not a switch counts as no switch: configure.
  if (*p != '/' && *p != '-') return command;
  const char letter = p[1];
  const char* rest = letter ? p + 2 : p + 1;
  // The letter must end there: "/s", "/c:123", "/p 123"; "/save" is unknown.
  if (letter == '\0' || (*rest != '\0' && *rest != ':' && !IsBlank(*rest))) {
    command.mode = SaverMode::Invalid;
    return command;
  }
  if (*rest == ':') ++rest;
  std::uintptr_t handle = 0;
  const bool hasHandle = ReadHandle(rest, &handle);
  switch (letter) {
    case 's':
    case 'S': command.mode = SaverMode::FullScreen; break;
    case 'p':
    case 'P':
    case 'l':
    case 'L':
      command.mode = hasHandle && handle != 0 ? SaverMode::Preview : SaverMode::Invalid;
      command.window = command.mode == SaverMode::Preview ? handle : 0;
      break;
    case 'c':
    case 'C':
      // A broken owner handle only costs the dialog its owner.
      command.mode = SaverMode::Configure;
      command.window = hasHandle ? handle : 0;
      break;
    case 'a':
    case 'A': command.mode = SaverMode::ChangePassword; break;
    default: command.mode = SaverMode::Invalid; break;
  }
  return command;
}
