// Display mode switching against a scripted driver (the only way to see its
// refusals), and the mode list and a switch against Wine's real display.
#include "shell/display_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_box.h"

namespace {

// dmFields names all five members, dmDisplayFlags included although it stays zero, so a record
// read from the list already carries the mask that the first attempt is expected to pass on.
DEVMODEA Mode(DWORD width, DWORD height, DWORD bits, DWORD hertz) {
  DEVMODEA m = {};
  m.dmSize = sizeof(m);
  m.dmPelsWidth = width;
  m.dmPelsHeight = height;
  m.dmBitsPerPel = bits;
  m.dmDisplayFrequency = hertz;
  m.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY | DM_DISPLAYFLAGS;
  return m;
}

// A driver with a fixed mode list that answers mode changes from a script
// (success once the script runs out) and records every call.
class ScriptedDisplay final : public DisplaySettingsApi {
 public:
  // One call to Change. With a null mode there is no record to copy, so every number but flags is
  // zero.
  struct Change {
    bool hasMode;
    DWORD fields, width, height, bits, hertz, flags;
  };

  std::vector<DEVMODEA> modes;
  // Indexed by mode change, not by call: a change with a null mode uses up no answer.
  std::vector<LONG> answers;
  std::vector<Change> changes;
  std::vector<DWORD> enumerated;
  // Once false it stays false, so one badly prepared record fails the check in that round and in
  // each later one.
  bool recordsPrepared = true;

  BOOL Enumerate(DWORD index, DEVMODEA* mode) override {
    enumerated.push_back(index);
    // EnumDisplaySettings needs dmSize and dmDriverExtra set by the caller. They are checked here
    // because the copy below overwrites both.
    if (mode->dmSize != sizeof(DEVMODEA) || mode->dmDriverExtra != 0) recordsPrepared = false;
    // An index past the end leaves the caller's record untouched and returns FALSE, which is how
    // the real call ends a list.
    if (index >= modes.size()) return FALSE;
    *mode = modes[index];
    return TRUE;
  }
  LONG Change(DEVMODEA* mode, DWORD flags) override {
    // A null mode asks for the default mode back; it is recorded and succeeds whatever the script
    // holds.
    if (!mode) {
      changes.push_back({false, 0, 0, 0, 0, 0, flags});
      return DISP_CHANGE_SUCCESSFUL;
    }
    changes.push_back({true, mode->dmFields, mode->dmPelsWidth, mode->dmPelsHeight, mode->dmBitsPerPel,
                       mode->dmDisplayFrequency, flags});
    // The change is recorded by now, so its place in the script is the count less one. With
    // answers {DISP_CHANGE_FAILED} the first change reads answers[0] and fails; the second gets 1,
    // past the end, and succeeds.
    const std::size_t attempt = ModeChanges() - 1;
    return attempt < answers.size() ? answers[attempt] : DISP_CHANGE_SUCCESSFUL;
  }
  std::size_t ModeChanges() const {
    std::size_t n = 0;
    for (const auto& c : changes) n += c.hasMode ? 1 : 0;
    return n;
  }
};

class DisplayModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only index 3 is 1024x768x16 75Hz. Index 1 differs from it in the rate alone and index 2 in
    // the depth alone, so a search that skipped either number would stop too early.
    display_.modes = {Mode(640, 480, 8, 60), Mode(1024, 768, 16, 60), Mode(1024, 768, 32, 75), Mode(1024, 768, 16, 75),
                      Mode(800, 600, 32, 0)};
    shell::testing::UseDisplaySettings(&display_);
    platform::testing::ClearCapturedMessageBoxes();
    platform::testing::CaptureMessageBoxes(true);
  }
  void TearDown() override {
    // The hook points at a member of this fixture, so it must be cleared before the fixture is
    // destroyed. Null brings the real display back.
    shell::testing::UseDisplaySettings(nullptr);
    platform::testing::CaptureMessageBoxes(false);
    platform::testing::ClearCapturedMessageBoxes();
  }
  ScriptedDisplay display_;
};

// Must stay the same mask as in Mode(), since the first attempt is expected to send the listed
// record unchanged.
constexpr DWORD kAllFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY | DM_DISPLAYFLAGS;

// The attempts are told apart by dmFields: everything, then depth with size (0x001C0000, the depth
// bit 0x00040000 plus the size bits 0x00180000), then depth alone, then size alone. Attempts 2 and
// 3 follow a refusal; attempt 4 follows only when the depth alone was accepted.
TEST_F(DisplayModeTest, TheFourAttemptsAndTheirMessages) {
  const std::string badMode = "The video mode 1024x768x16 75Hz is not supported\n";
  const std::string failed = "Hardware failed to change to 1024x768x16 75Hz\n";
  const std::string restart = "You must change your video mode to 1024x768x16 75Hz and then restart\n";
  const std::string unknown = "Failed to change to 1024x768x16 75Hz - unknown reason\n";
  const struct Case {
    const char* what;
    // May be shorter than the attempts made, as the rest then succeed. In "depth then size" two
    // refusals are scripted, and attempts 3 and 4 pass without an entry.
    std::vector<LONG> answers;
    bool result;
    std::vector<DWORD> fields;  // dmFields of each attempt, in order
    bool restored;              // a change with no mode after the attempts
    std::string message;        // empty: none shown
  } cases[] = {
      {"the driver takes the mode as listed", {}, true, {kAllFields}, false, ""},
      {"size and depth without the rate", {DISP_CHANGE_FAILED}, true, {kAllFields, 0x001C0000}, false, ""},
      {"depth then size",
       {DISP_CHANGE_BADMODE, DISP_CHANGE_BADMODE},
       true,
       {kAllFields, 0x001C0000, 0x00040000, 0x00180000},
       false,
       ""},
      {"depth refused as a bad mode",
       {DISP_CHANGE_FAILED, DISP_CHANGE_FAILED, DISP_CHANGE_BADMODE},
       false,
       {kAllFields, 0x001C0000, 0x00040000},
       false,
       badMode},
      {"depth needs a restart",
       {DISP_CHANGE_FAILED, DISP_CHANGE_FAILED, DISP_CHANGE_RESTART},
       false,
       {kAllFields, 0x001C0000, 0x00040000},
       false,
       restart},
      {"size fails after the depth changed: default mode back",
       {DISP_CHANGE_FAILED, DISP_CHANGE_FAILED, DISP_CHANGE_SUCCESSFUL, DISP_CHANGE_FAILED},
       false,
       {kAllFields, 0x001C0000, 0x00040000, 0x00180000},
       true,
       failed},
      {"a code the switch has no text for",
       {DISP_CHANGE_FAILED, DISP_CHANGE_FAILED, DISP_CHANGE_BADPARAM},
       false,
       {kAllFields, 0x001C0000, 0x00040000},
       false,
       unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    display_.answers = c.answers;
    // The script position is counted from this list, so entries left from the previous case would
    // shift the answers of the next.
    display_.changes.clear();
    display_.enumerated.clear();
    platform::testing::ClearCapturedMessageBoxes();

    EXPECT_EQ(SetDisplayMode(1024, 768, 16, 75), c.result);

    // Fatal on a mismatch because the loop below indexes the list. The longest case has five
    // entries: four attempts and the return to the default mode.
    ASSERT_EQ(display_.changes.size(), c.fields.size() + (c.restored ? 1 : 0));
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      const auto& change = display_.changes[i];
      EXPECT_TRUE(change.hasMode);
      EXPECT_EQ(change.fields, c.fields[i]) << "attempt " << i + 1;
      EXPECT_EQ(change.flags, static_cast<DWORD>(CDS_FULLSCREEN));
      // Always the record of the one mode with all four numbers.
      EXPECT_EQ(change.width, 1024u);
      EXPECT_EQ(change.height, 768u);
      EXPECT_EQ(change.bits, 16u);
      EXPECT_EQ(change.hertz, 75u);
    }
    // A null mode with flags 0 is how ChangeDisplaySettings returns to the mode stored in the
    // registry, hence no CDS_FULLSCREEN here.
    if (c.restored) {
      EXPECT_FALSE(display_.changes.back().hasMode);
      EXPECT_EQ(display_.changes.back().flags, 0u);
    }
    // The search stopped at the match (index 3); attempt 2 read it again.
    ASSERT_GE(display_.enumerated.size(), 4u);
    EXPECT_EQ(display_.enumerated[3], 3u);
    // Indexes 0 to 3 make four reads and the second attempt adds a fifth. The count stays at five
    // for cases with three or four attempts, so those read nothing more.
    if (c.fields.size() > 1) {
      ASSERT_EQ(display_.enumerated.size(), 5u);
      EXPECT_EQ(display_.enumerated[4], 3u);
    } else {
      EXPECT_EQ(display_.enumerated.size(), 4u);
    }
    EXPECT_TRUE(display_.recordsPrepared);

    const auto shown = platform::testing::CapturedMessageBoxes();
    if (c.message.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      // Three refusals in a row still end in a single box, not one for each attempt.
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, c.message);
      EXPECT_EQ(shown[0].caption, "Resolution Switching Error");
      EXPECT_EQ(shown[0].owner, nullptr);
      EXPECT_EQ(shown[0].style, static_cast<unsigned>(MB_OK | MB_ICONERROR));
    }
  }
}

// None of the five modes matches, so the box appears without any call to Change, not even a return
// to the default mode.
TEST_F(DisplayModeTest, ModeTheDisplayDoesNotListIsNotSupportedAtOnce) {
  EXPECT_FALSE(SetDisplayMode(1280, 1024, 32, 85));
  EXPECT_TRUE(display_.changes.empty());
  const auto shown = platform::testing::CapturedMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "The video mode 1280x1024x32 85Hz is not supported\n");
  EXPECT_EQ(shown[0].caption, "Resolution Switching Error");
}

// A zero rate is an ordinary value to look up, here found at index 4. It does not ask for the
// default mode as a zero width, height or depth does.
TEST_F(DisplayModeTest, RefreshRateZeroIsMatchedAsZero) {
  EXPECT_TRUE(SetDisplayMode(800, 600, 32, 0));
  ASSERT_EQ(display_.changes.size(), 1u);
  EXPECT_EQ(display_.changes[0].width, 800u);
  EXPECT_EQ(display_.changes[0].hertz, 0u);
}

TEST_F(DisplayModeTest, ZerosRestoreTheDefaultModeWhateverTheDriverSays) {
  // One zero among width, height and depth is enough, even when the other numbers belong to a
  // listed mode. Only the first row names its type; the bare braces after it are converted to the
  // same vector.
  for (const auto& args : {std::vector<int>{0, 0, 0, 0}, {0, 768, 16, 75}, {1024, 0, 16, 75}, {1024, 768, 0, 75}}) {
    display_.changes.clear();
    display_.enumerated.clear();
    EXPECT_TRUE(SetDisplayMode(args[0], args[1], args[2], args[3]));
    ASSERT_EQ(display_.changes.size(), 1u);
    EXPECT_FALSE(display_.changes[0].hasMode);
    EXPECT_EQ(display_.changes[0].flags, 0u);
    // The mode list is not even read on this path.
    EXPECT_TRUE(display_.enumerated.empty());
  }
  EXPECT_TRUE(platform::testing::CapturedMessageBoxes().empty());
}

// A real drop-down list in a real window.
class ResolutionListTest : public DisplayModeTest {
 protected:
  void SetUp() override {
    DisplayModeTest::SetUp();
    parent_ = CreateWindowExA(0, "STATIC", "list", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
    // parent_.
    ASSERT_NE(parent_, nullptr);
    // Without CBS_SORT the list keeps the order in which entries are added, and the expected
    // entries below depend on that.
    combo_ = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 200, 200,
                             parent_, reinterpret_cast<HMENU>(1131), GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(combo_, nullptr);
  }
  void TearDown() override {
    // Destroying the parent destroys the combo box too, as its child.
    if (parent_) DestroyWindow(parent_);
    DisplayModeTest::TearDown();
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    const LRESULT n = SendMessageA(combo_, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // CB_GETLBTEXT takes no buffer size, so this must hold the longest entry with its
      // terminator.
      char text[300] = {};
      SendMessageA(combo_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // CB_ERR when nothing is selected.
  LRESULT Selection() const { return SendMessageA(combo_, CB_GETCURSEL, 0, 0); }
  HWND parent_ = nullptr;
  HWND combo_ = nullptr;
};

TEST_F(ResolutionListTest, ListsModesDeeperThan8BitsInOrderAndSelectsTheSetting) {
  // The 4 and 8 bit modes drop out and the repeated 800x600x16 60Hz stays. With "Current
  // Resolution" at 0, modes 2 to 5 become entries 1 to 4.
  display_.modes = {Mode(640, 480, 4, 60),  Mode(800, 600, 8, 60),  Mode(800, 600, 16, 60),
                    Mode(1024, 768, 32, 0), Mode(800, 600, 16, 60), Mode(1024, 768, 32, 75)};
  // Must be gone after the first fill. Later rounds start from a full list, so they show that
  // filling again does not append.
  SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("left over"));
  const struct {
    const char* resolution;
    LRESULT selected;
  } cases[] = {
      {"Current Resolution", 0},  {"current resolution", 0},                      // letters compared without case
      {"800x600x16 60Hz", 1},                                                     // the first of two equal entries
      {"1024x768x32 0Hz", 2},     {"1024x768x32 75Hz", 4},   {"1024x768x32", 2},  // a prefix: the first entry it begins
      {"640x480x4 60Hz", CB_ERR},                                                 // never listed: no selection
      {"800x600x8 60Hz", CB_ERR},
  };
  for (const auto& c : cases) {
    FillResolutionList(combo_, c.resolution);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Current Resolution", "800x600x16 60Hz", "1024x768x32 0Hz",
                                                   "800x600x16 60Hz", "1024x768x32 75Hz"}));
    EXPECT_EQ(Selection(), c.selected) << c.resolution;
  }
}

TEST_F(ResolutionListTest, WineDisplayModesFillTheListAndTheCurrentOneSwitches) {
  // Replaces the scripted display set up by the fixture with the real one; the message boxes are
  // still captured.
  shell::testing::UseDisplaySettings(nullptr);
  DEVMODEA current = {};
  current.dmSize = sizeof(current);
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
  // Has to match the list's own format to the letter, since the entry is found by its text.
  char text[256];
  std::snprintf(text, sizeof(text), "%dx%dx%d %dHz", static_cast<int>(current.dmPelsWidth),
                static_cast<int>(current.dmPelsHeight), static_cast<int>(current.dmBitsPerPel),
                static_cast<int>(current.dmDisplayFrequency));

  FillResolutionList(combo_, text);
  const std::vector<std::string> entries = Entries();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0], "Current Resolution");
  const LRESULT selected = Selection();
  // Rules out both CB_ERR, which is negative, and entry 0, "Current Resolution". The test
  // therefore needs a display running deeper than 8 bits.
  ASSERT_GT(selected, 0) << text;
  EXPECT_EQ(entries[static_cast<std::size_t>(selected)], text);
  // Entry 0 is not a mode and would not parse.
  for (std::size_t i = 1; i < entries.size(); ++i) {
    int w, h, b, r;
    ASSERT_EQ(std::sscanf(entries[i].c_str(), "%dx%dx%d %dHz", &w, &h, &b, &r), 4) << entries[i];
    EXPECT_GT(b, 8) << entries[i];
  }

  // The mode the display is in is one the driver takes.
  EXPECT_TRUE(SetDisplayMode(static_cast<int>(current.dmPelsWidth), static_cast<int>(current.dmPelsHeight),
                             static_cast<int>(current.dmBitsPerPel), static_cast<int>(current.dmDisplayFrequency)));
  // Undoes the switch above, so the display is left at its default mode before the size is
  // compared.
  EXPECT_TRUE(SetDisplayMode(0, 0, 0, 0));
  EXPECT_TRUE(platform::testing::CapturedMessageBoxes().empty());
  DEVMODEA after = {};
  after.dmSize = sizeof(after);
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &after));
  EXPECT_EQ(after.dmPelsWidth, current.dmPelsWidth);
  EXPECT_EQ(after.dmPelsHeight, current.dmPelsHeight);
}

}  // namespace
