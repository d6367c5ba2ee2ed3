/*
 * Finds display modes by walking the driver's numbered list, and switches to one in up to three
 * ways, each used when the one before was refused. Every display call goes through one replaceable
 * pointer, so listing and switching see the same driver. SetDisplayMode keeps the index at which
 * the mode matched, because the second way reads that entry afresh. FillResolutionList walks the
 * same numbering under the same limit to build its texts.
 */
#include "shell/display_modes.h"

#include <cstdio>
#include <cstring>

#include "app/settings_codec.h"
#include "platform/message_box.h"

namespace {

class RealDisplaySettings final : public DisplaySettingsApi {
 public:
  BOOL Enumerate(DWORD modeIndex, DEVMODEA* mode) override { return EnumDisplaySettingsA(nullptr, modeIndex, mode); }
  LONG Change(DEVMODEA* mode, DWORD flags) override { return ChangeDisplaySettingsA(mode, flags); }
};

RealDisplaySettings realDisplaySettings;
// Not owned: the interface's destructor is protected, so nothing can be deleted through this
// pointer.
DisplaySettingsApi* displaySettings = &realDisplaySettings;

// A driver that never stops listing modes must not hang the saver.
constexpr DWORD kMaxModeIndex = 1u << 16;

// Masks for dmFields, which tells Windows the members of the record to obey. This one is the other
// two combined, and none of them names the refresh rate.
constexpr DWORD kSizeAndDepth = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;  // 0x001C0000
constexpr DWORD kDepthOnly = DM_BITSPERPEL;                                    // 0x00040000
constexpr DWORD kSizeOnly = DM_PELSWIDTH | DM_PELSHEIGHT;                      // 0x00180000

bool EnumerateMode(DWORD index, DEVMODEA* mode) {
  // The record must be prepared before each call: Windows reads dmSize to know the structure's
  // version, and a zero dmDriverExtra says that no room for private driver data follows it.
  std::memset(mode, 0, sizeof(*mode));
  mode->dmSize = sizeof(*mode);
  mode->dmDriverExtra = 0;
  return displaySettings->Enumerate(index, mode) != FALSE;
}

bool Matches(const DEVMODEA& mode, std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
             std::int32_t refreshRate) {
  // Both sides are widened to 64 bits because the record's members are unsigned: compared
  // directly, a wanted -1 would turn into 4294967295 and could match.
  return static_cast<std::int64_t>(mode.dmPelsWidth) == width &&
         static_cast<std::int64_t>(mode.dmPelsHeight) == height &&
         static_cast<std::int64_t>(mode.dmBitsPerPel) == bitsPerPixel &&
         static_cast<std::int64_t>(mode.dmDisplayFrequency) == refreshRate;
}

// The constant false lets a failing path show the box and return in one statement.
bool Report(LONG code, const DEVMODEA& mode) {
  char text[512];
  DisplayChangeErrorText(code, mode, text, sizeof(text));
  platform::ShowMessageBox(nullptr, text, kResolutionErrorCaption,
                           platform::kMessageBoxOk | platform::kMessageBoxIconError);
  return false;
}

bool Attempt(DEVMODEA* mode, DWORD fields, LONG* code) {
  // Zero keeps the mask the driver filled in while enumerating. CDS_FULLSCREEN below makes the
  // change temporary, so the registry still holds the mode that a null Change returns to.
  if (fields) mode->dmFields = fields;
  *code = displaySettings->Change(mode, CDS_FULLSCREEN);
  return *code == DISP_CHANGE_SUCCESSFUL;
}

}  // namespace

void DisplayChangeErrorText(LONG code, const DEVMODEA& mode, char* out, unsigned outSize) {
  if (!out || outSize == 0) return;
  const int w = static_cast<int>(mode.dmPelsWidth);
  const int h = static_cast<int>(mode.dmPelsHeight);
  const int b = static_cast<int>(mode.dmBitsPerPel);
  const int r = static_cast<int>(mode.dmDisplayFrequency);
  switch (code) {
    case DISP_CHANGE_RESTART:
      std::snprintf(out, outSize, "You must change your video mode to %dx%dx%d %dHz and then restart\n", w, h, b, r);
      break;
    case DISP_CHANGE_BADMODE:
      std::snprintf(out, outSize, "The video mode %dx%dx%d %dHz is not supported\n", w, h, b, r);
      break;
    case DISP_CHANGE_FAILED:
      std::snprintf(out, outSize, "Hardware failed to change to %dx%dx%d %dHz\n", w, h, b, r);
      break;
    default: std::snprintf(out, outSize, "Failed to change to %dx%dx%d %dHz - unknown reason\n", w, h, b, r); break;
  }
}

bool SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel, std::int32_t refreshRate) {
  if (width == 0 || height == 0 || bitsPerPixel == 0) {
    displaySettings->Change(nullptr, 0);
    return true;
  }

  DEVMODEA mode;
  DWORD index = 0;
  bool found = false;
  for (; index < kMaxModeIndex && EnumerateMode(index, &mode); ++index) {
    if (Matches(mode, width, height, bitsPerPixel, refreshRate)) {
      found = true;
      break;
    }
  }
  if (!found) {
    // The display no longer lists the mode (it or its driver changed since
    // the mode was chosen): nothing to try.
    DEVMODEA wanted = {};
    // The record exists only to carry the four numbers into the message, for example "The video
    // mode 1024x768x32 60Hz is not supported".
    wanted.dmPelsWidth = static_cast<DWORD>(width);
    wanted.dmPelsHeight = static_cast<DWORD>(height);
    wanted.dmBitsPerPel = static_cast<DWORD>(bitsPerPixel);
    wanted.dmDisplayFrequency = static_cast<DWORD>(refreshRate);
    return Report(DISP_CHANGE_BADMODE, wanted);
  }

  LONG code = DISP_CHANGE_SUCCESSFUL;
  // 1: the record as enumerated.
  if (Attempt(&mode, 0, &code)) return true;
  // 2: the same mode read again, with width, height and depth only; the
  // driver picks the refresh rate.
  DEVMODEA again;
  // If the entry can't be read again, the record from the search is used, with its mask narrowed
  // by the next attempt.
  if (EnumerateMode(index, &again)) mode = again;
  if (Attempt(&mode, kSizeAndDepth, &code)) return true;
  // 3 and 4: the depth first, then the size.
  if (!Attempt(&mode, kDepthOnly, &code)) return Report(code, mode);
  // A refusal here leaves its result in `code`; the restoring call below bypasses Attempt, so the
  // box still reports why the size failed.
  if (Attempt(&mode, kSizeOnly, &code)) return true;
  // Never leave the display with the new depth at the old size.
  displaySettings->Change(nullptr, 0);
  return Report(code, mode);
}

void FillResolutionList(HWND comboBox, const char* resolution) {
  SendMessageA(comboBox, CB_RESETCONTENT, 0, 0);
  SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Current Resolution"));
  DEVMODEA mode;
  for (DWORD index = 0; index < kMaxModeIndex && EnumerateMode(index, &mode); ++index) {
    // From here on list positions and mode indices differ, so an entry is identified by its text
    // and not by its position.
    if (mode.dmBitsPerPel <= 8) continue;
    char text[kSettingTextBufferSize];
    FormatResolution(static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight),
                     static_cast<int>(mode.dmBitsPerPel), static_cast<int>(mode.dmDisplayFrequency), text,
                     sizeof(text));
    SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  // The search starts after entry 0 and wraps round to it last.
  const LRESULT found =
      SendMessageA(comboBox, CB_FINDSTRING, 0, reinterpret_cast<LPARAM>(resolution ? resolution : ""));
  // CB_ERR is -1, which CB_SETCURSEL takes as a request to clear the selection.
  SendMessageA(comboBox, CB_SETCURSEL, found == CB_ERR ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(found), 0);
}

namespace shell {
namespace testing {
void UseDisplaySettings(DisplaySettingsApi* api) { displaySettings = api ? api : &realDisplaySettings; }
}  // namespace testing
}  // namespace shell
