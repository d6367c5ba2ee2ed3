// The Linux settings file through the saver's own load and save: every one
// of the eleven values, damaged files, values of the wrong kind, and how the
// file is replaced.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/extra_settings.h"
#include "app/monitor_layout.h"
#include "platform/posix/settings_file.h"
#include "snow/snow_saver.h"
#include "tests/support/default_settings.h"
#include "tests/support/scratch_dir.h"
#include "x_test_support.h"
#include "tests/support/saver_settings.h"

namespace {

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
    folder_ = dir_.Path() + "/frostel";
    file_ = folder_ + "/frostel.conf";
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  void WriteSettings(const std::string& content) {
    mkdir(folder_.c_str(), 0700);
    ASSERT_TRUE(xtest::WriteFile(file_, content));
  }

  ScratchDir dir_{"frostel-x11"};
  std::string folder_;
  std::string file_;
};

TEST_F(SettingsFile, LivesUnderTheConfigHome) {
  EXPECT_EQ(platform::SettingsFilePath("Software\\Quarlen\\Frostel\\"), file_);
  // A relative XDG_CONFIG_HOME does not count: ~/.config instead.
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  setenv("XDG_CONFIG_HOME", "relative/dir", 1);
  setenv("HOME", "/home/somebody", 1);
  EXPECT_EQ(platform::SettingsFilePath("Software\\Quarlen\\Frostel\\"), "/home/somebody/.config/frostel/frostel.conf");
  unsetenv("HOME");
  EXPECT_EQ(platform::SettingsFilePath("Software\\Quarlen\\Frostel\\"), "");
  SnowSaver saver;
  EXPECT_FALSE(saver.PersistSettings(nullptr, true, 0));  // nowhere to keep them
  if (!savedHome.empty()) setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(SettingsFile, EveryValueRoundTripsWithItsEncoding) {
  SnowSaver saved;
  SetSetting(saved, ClassicSetting::ThreadPriority, 2);
  SetSetting(saved, ClassicSetting::ShowFrameRate, 1);
  SetSetting(saved, ClassicSetting::MouseFilter, -1);
  SetNumber(saved, ClassicSetting::ReservedFactor, 2.5f);
  SetText(saved, ClassicSetting::Resolution, "1024x768x32 60Hz");
  SetBackground(saved, Vec3(0.25f, 0.5f, 0.75f));
  SetSetting(saved, ClassicSetting::SpeedLevel, 4);
  SetSetting(saved, ClassicSetting::BigFlakeLevel, 5);
  SetSetting(saved, ClassicSetting::SmallFlakeLevel, 0);
  ASSERT_TRUE(saved.PersistSettings(nullptr, true, 0));

  // One line per value: integers in decimal, floats in hundredths, the text
  // in quotes.
  const std::string text = xtest::ReadFile(file_);
  for (const char* line :
       {"000_000=2\n", "000_001=1\n", "000_002=-1\n", "000_003=250\n", "000_004=\"1024x768x32 60Hz\"\n", "000_100=25\n",
        "000_101=50\n", "000_102=75\n", "000_103=4\n", "000_104=5\n", "000_105=0\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
  }

  SnowSaver loaded;
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::ThreadPriority), 2);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::ShowFrameRate), 1);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::MouseFilter), -1);
  EXPECT_EQ(NumberOf(loaded, ClassicSetting::ReservedFactor), 2.5f);
  EXPECT_STREQ(loaded.Resolution(), "1024x768x32 60Hz");
  EXPECT_EQ(loaded.BackgroundColor().x, 0.25f);
  EXPECT_EQ(loaded.BackgroundColor().y, 0.5f);
  EXPECT_EQ(loaded.BackgroundColor().z, 0.75f);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::SpeedLevel), 4);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::BigFlakeLevel), 5);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::SmallFlakeLevel), 0);

  // Loading and saving again changes nothing, not even the bytes.
  ASSERT_TRUE(loaded.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(xtest::ReadFile(file_), text);
}

// The eleven classic values, with the new framework values (000_005 frame-rate
// limit, 000_006 monitors, 000_007 smooth edges) after the framework's five
// and the new snowfall values (000_106 proportions, 000_107 flake appearance,
// 000_108 motion) after the snowfall's six.
TEST_F(SettingsFile, ASaveOfTheDefaultsHoldsTheElevenValuesAndTheNewOnesInOrder) {
  SnowSaver saver;
  ASSERT_TRUE(saver.PersistSettings(nullptr, true, 0));
  std::string values;
  const std::string text = xtest::ReadFile(file_);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "every line ends with a newline";
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line[0] != '#') values += line + "\n";
    start = end + 1;
  }
  EXPECT_EQ(values,
            "000_000=1\n000_001=0\n000_002=1\n000_003=100\n000_004=\"Current Resolution\"\n000_005=0\n"
            "000_006=0\n000_007=0\n000_100=80\n000_101=90\n000_102=100\n000_103=2\n000_104=3\n000_105=3\n"
            "000_106=1\n000_107=1\n000_108=1\n");
}

TEST_F(SettingsFile, TextsWithQuotesBackslashesAndControlCharactersStayOnOneLine) {
  SnowSaver saved;
  const std::string odd = "a\"b\\c\nd\re\tf\x01g=h #i";
  SetText(saved, ClassicSetting::Resolution, odd.c_str());
  ASSERT_TRUE(saved.PersistSettings(nullptr, true, 0));
  const std::string text = xtest::ReadFile(file_);
  EXPECT_NE(text.find("000_004=\"a\\\"b\\\\c\\nd\\re\\tf\\x01g=h #i\"\n"), std::string::npos) << text;

  SnowSaver loaded;
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(std::string(loaded.Resolution()), odd);

  // The longest text a setting holds, 255 characters, comes back whole.
  std::string longest(255, 'x');
  SetText(saved, ClassicSetting::Resolution, longest.c_str());
  ASSERT_TRUE(saved.PersistSettings(nullptr, true, 0));
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(std::string(loaded.Resolution()), longest);
}

TEST_F(SettingsFile, NoFileGivesTheDefaults) {
  SnowSaver loaded;
  SetSetting(loaded, ClassicSetting::SpeedLevel, 0);
  EXPECT_FALSE(loaded.PersistSettings(nullptr, false, 0));
  ExpectDefaults(loaded);
}

TEST_F(SettingsFile, ADamagedFileLoadsWhatItCan) {
  std::string content =
      "# a comment\n"
      "\n"
      "000_103=4\r\n"             // CRLF is fine
      "  000_105 = 1  \n"         // so are spaces around name and value
      "000_104=\n"                // no value
      "000_100=\"unterminated\n"  // wrong kind and unterminated
      "000_101=99999999999\n"     // does not fit 32 bits
      "000_102=5O\n"              // a letter O, not a zero
      "000_001=+1\n"              // no sign but '-'
      "000_002=1 2\n"             // two numbers
      "000 003=50\n"              // a space in the name
      "=7\n"                      // no name
      "just some words\n"
      "000_004=\"bad escape \\q\"\n"
      "\xff\xfe\x80 binary junk \x01\x02\n";
  content += std::string("000_000=2\0junk\n", 15);  // a NUL inside the line
  content += "000_101=50\n";                        // a later good line still counts
  content += "000_103=3\n";                         // and the last of two wins
  content += "000_004=\"1280x1024x32 75Hz\"";       // no final newline
  WriteSettings(content);

  SnowSaver loaded;
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::SpeedLevel), 3);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::SmallFlakeLevel), 1);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::BigFlakeLevel), 3);
  EXPECT_EQ(loaded.BackgroundColor().x, 0.8f);
  EXPECT_EQ(loaded.BackgroundColor().y, 0.5f);
  EXPECT_EQ(loaded.BackgroundColor().z, 1.0f);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::ShowFrameRate), 0);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::MouseFilter), 1);
  EXPECT_EQ(NumberOf(loaded, ClassicSetting::ReservedFactor), 1.0f);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::ThreadPriority), 1);
  EXPECT_STREQ(loaded.Resolution(), "1280x1024x32 75Hz");

  // A UTF-8 byte-order mark, as some editors write one, is no part of the
  // first name.
  WriteSettings(
      "\xEF\xBB\xBF"
      "000_103=1\n000_104=0\n");
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::SpeedLevel), 1);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::BigFlakeLevel), 0);
}

TEST_F(SettingsFile, ValuesOfTheWrongKindOrSizeAreRefused) {
  WriteSettings(
      "000_000=\"2\"\n"    // text where an integer belongs
      "000_003=\"1.5\"\n"  // text where hundredths belong
      "000_004=640\n"      // an integer where the text belongs
      "000_103=\"fast\"\n"
      "000_105=\"\"\n"
      "000_104=4\n");  // the one good value
  SnowSaver loaded;
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::ThreadPriority), 1);
  EXPECT_EQ(NumberOf(loaded, ClassicSetting::ReservedFactor), 1.0f);
  EXPECT_STREQ(loaded.Resolution(), "Current Resolution");
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::SpeedLevel), 2);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::SmallFlakeLevel), 3);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::BigFlakeLevel), 4);

  // A text of 256 characters does not fit the 256-byte buffer with its NUL.
  WriteSettings("000_004=\"" + std::string(256, 'y') + "\"\n");
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_STREQ(loaded.Resolution(), "Current Resolution");
}

TEST_F(SettingsFile, ASaveReplacesTheFileWholeAndKeepsOtherValues) {
  WriteSettings("000_103=0\nsomebody_else=7\n000_004=\"old\"\n");
  ASSERT_EQ(chmod(file_.c_str(), 0644), 0);
  // The old file kept open: writing in place would change what it reads.
  struct stat old {};
  ASSERT_EQ(stat(file_.c_str(), &old), 0);
  const std::string before = xtest::ReadFile(file_);
  const int oldFile = open(file_.c_str(), O_RDONLY);
  ASSERT_GE(oldFile, 0);

  SnowSaver saver;
  SetSetting(saver, ClassicSetting::SpeedLevel, 3);
  ASSERT_TRUE(saver.PersistSettings(nullptr, true, 0));

  std::string stillOld(before.size() + 16, '\0');
  stillOld.resize(static_cast<std::size_t>(std::max<ssize_t>(0, pread(oldFile, &stillOld[0], stillOld.size(), 0))));
  close(oldFile);
  EXPECT_EQ(stillOld, before);
  struct stat now {};
  ASSERT_EQ(stat(file_.c_str(), &now), 0);
  EXPECT_NE(now.st_ino, old.st_ino) << "written in place";
  const std::string after = xtest::ReadFile(file_);
  EXPECT_NE(after.find("000_103=3\n"), std::string::npos);
  EXPECT_NE(after.find("somebody_else=7\n"), std::string::npos);
  EXPECT_NE(after.find("000_004=\"Current Resolution\"\n"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Nothing is left beside it but the file itself.
  std::string listing;
  ASSERT_EQ(xtest::Run({"ls", "-A", folder_}, &listing), 0);
  EXPECT_EQ(listing, "frostel.conf\n");
}

TEST_F(SettingsFile, ASaveThatCannotBeWrittenIsAFailure) {
  SnowSaver saver;
  // A regular file where the folder should be.
  ASSERT_TRUE(xtest::WriteFile(folder_, "not a folder"));
  EXPECT_FALSE(saver.PersistSettings(nullptr, true, 0));
  // A folder nobody may create (not even root).
  setenv("XDG_CONFIG_HOME", "/proc/frostel-test", 1);
  EXPECT_FALSE(saver.PersistSettings(nullptr, true, 0));
  // A folder without write permission (root may write anyway).
  if (geteuid() != 0) {
    const std::string locked = dir_.Path() + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((locked + "/frostel").c_str(), 0500), 0);
    setenv("XDG_CONFIG_HOME", locked.c_str(), 1);
    EXPECT_FALSE(saver.PersistSettings(nullptr, true, 0));
    chmod((locked + "/frostel").c_str(), 0700);
  }
}

TEST_F(SettingsFile, ThingsThatAreNotFilesAreNotRead) {
  mkdir(folder_.c_str(), 0700);
  // A pipe would block a plain read until somebody writes to it.
  ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
  SnowSaver loaded;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ExpectDefaults(loaded);
  unlink(file_.c_str());
  ASSERT_EQ(mkdir(file_.c_str(), 0700), 0);
  EXPECT_FALSE(loaded.PersistSettings(nullptr, false, 0));
  ExpectDefaults(loaded);
}

TEST_F(SettingsFile, ALargeFileIsReadWholeAndAFileTooLargeIsRefusedNotCut) {
  // 200 KiB of comments: far more than any settings file needs, but all of
  // it is read, and a save keeps it.
  std::string content = "000_103=4\n";
  while (content.size() < 200 * 1024) content += "# padding padding padding padding padding padding\n";
  content += "000_104=5\n";
  WriteSettings(content);
  SnowSaver loaded;
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::SpeedLevel), 4);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::BigFlakeLevel), 5);
  SetSetting(loaded, ClassicSetting::SpeedLevel, 1);
  ASSERT_TRUE(loaded.PersistSettings(nullptr, true, 0));
  std::string expected = content;
  expected.replace(0, 9, "000_103=1");
  const std::string after = xtest::ReadFile(file_);
  EXPECT_TRUE(after.compare(0, expected.size(), expected) == 0) << "the comments are not all kept";

  // Past the bound (1 MiB) nothing is read, and a save refuses to replace
  // what it could not read: the file stays byte for byte.
  while (content.size() <= 1024 * 1024) content += "# padding padding padding padding padding padding\n";
  WriteSettings(content);
  SnowSaver big;
  EXPECT_FALSE(big.PersistSettings(nullptr, false, 0));
  ExpectDefaults(big);
  EXPECT_NE(platform::LastSettingsFileError().find("larger than"), std::string::npos)
      << platform::LastSettingsFileError();
  EXPECT_FALSE(big.PersistSettings(nullptr, true, 0));
  EXPECT_TRUE(xtest::ReadFile(file_) == content) << "the file too large was changed";
}

TEST_F(SettingsFile, ASaveKeepsEveryLineItDoesNotSet) {
  const std::string bom = "\xEF\xBB\xBF";
  WriteSettings(bom +
                "000_103=4\n"  // after a byte-order mark
                "# my colours, from the sky at dusk\n"
                "\n"
                "  000_100 = 10  \r\n"  // set to the same value: kept as written
                "000_101=20\r\n"        // set to another value: rewritten, CRLF kept
                "000_104=\n"            // damaged: the saved value takes its place
                "somebody_else=7\n"
                "just some words\n" +
                std::string("000_105=2\0junk\n", 15) +  // a NUL: ignored, and replaced too
                "000_102=1\n"                           // a name twice: the last one is read and set
                "000_102=30\n"
                "000_004=\"unterminated");  // no final newline: replaced, with one
  SnowSaver saver;
  ASSERT_TRUE(saver.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(saver, ClassicSetting::SpeedLevel), 4);
  EXPECT_FLOAT_EQ(saver.BackgroundColor().x, 0.1f);
  EXPECT_FLOAT_EQ(saver.BackgroundColor().z, 0.3f);
  SetNumber(saver, ClassicSetting::BackgroundGreen, 0.5f);
  SetNumber(saver, ClassicSetting::BackgroundBlue, 0.4f);
  saver.ChooseAllSettings();  // as -save does: the values the file lacks are added
  ASSERT_TRUE(saver.PersistSettings(nullptr, true, 0));

  EXPECT_EQ(xtest::ReadFile(file_), bom +
                                        "000_103=4\n"
                                        "# my colours, from the sky at dusk\n"
                                        "\n"
                                        "  000_100 = 10  \r\n"
                                        "000_101=50\r\n"
                                        "000_104=3\n"
                                        "somebody_else=7\n"
                                        "just some words\n"
                                        "000_105=3\n"
                                        "000_102=1\n"
                                        "000_102=40\n"
                                        "000_004=\"Current Resolution\"\n"
                                        // the values the file did not hold, in the order of their names
                                        "000_000=1\n000_001=0\n000_002=1\n000_003=100\n000_005=0\n"
                                        "000_006=0\n000_007=0\n000_106=1\n000_107=1\n000_108=1\n");
  SnowSaver again;
  ASSERT_TRUE(again.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(again, ClassicSetting::SpeedLevel), 4);
  EXPECT_FLOAT_EQ(again.BackgroundColor().y, 0.5f);
  EXPECT_FLOAT_EQ(again.BackgroundColor().z, 0.4f);
  EXPECT_STREQ(again.Resolution(), "Current Resolution");
}

// Runs `body` in a child process as a user that root's power to read any
// file does not help: this user where it is not root, else nobody. The
// child's exit status is body's result, or kNoUser.
constexpr int kNoUser = 77;
constexpr uid_t kNobody = 65534;
int RunUnprivileged(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                           setresuid(kNobody, kNobody, kNobody) != 0)) {
      _exit(kNoUser);
    }
    if (geteuid() == 0) _exit(kNoUser);
    _exit(body());
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SettingsFile, ASaveThatCannotReadWhatItReplacesOrReadBackWhatItWroteFailsAndLeavesTheFile) {
  const bool root = geteuid() == 0;
  const uid_t user = root ? kNobody : geteuid();
  const gid_t group = root ? kNobody : getegid();
  struct Case {
    const char* what;
    mode_t mode;
    bool usersOwn;  // else root's, which only root can arrange
  };
  const Case cases[] = {
      {"the user's own file at mode 000", 0000, true},
      {"the user's own file, write-only", 0200, true},
      // Others may read it; the user's own copy with the same mode would be
      // unreadable to its owner: the next load could not read it.
      {"root's file that others may read", 0004, false},
  };
  const std::string stored = "# mine\n000_103=4\n000_100=0\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.usersOwn && !root) continue;
    chmod(file_.c_str(), 0600);  // the last case's mode, where not root
    WriteSettings(stored);
    if (root) {
      ASSERT_EQ(chown(dir_.Path().c_str(), user, group), 0);
      ASSERT_EQ(chown(folder_.c_str(), user, group), 0);
      ASSERT_EQ(chown(file_.c_str(), c.usersOwn ? user : 0, c.usersOwn ? group : 0), 0);
    }
    ASSERT_EQ(chmod(file_.c_str(), c.mode), 0);
    const int saved = RunUnprivileged([] {
      SnowSaver saver;
      SetSetting(saver, ClassicSetting::SpeedLevel, 1);
      if (saver.PersistSettings(nullptr, true, 0)) return 1;
      return platform::LastSettingsFileError().empty() ? 2 : 0;
    });
    if (saved == kNoUser) GTEST_SKIP() << "no user without root's access to every file";
    EXPECT_EQ(saved, 0) << "0: refused with a reason, 1: reported as stored, 2: refused without a reason";
    chmod(file_.c_str(), 0600);
    EXPECT_EQ(xtest::ReadFile(file_), stored);
    struct stat st {};
    ASSERT_EQ(chmod(file_.c_str(), c.mode), 0);
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    std::string listing;
    ASSERT_EQ(xtest::Run({"ls", "-A", folder_}, &listing), 0);
    EXPECT_EQ(listing, "frostel.conf\n");
  }
}

// A save's temporary files beside `folder`'s frostel.conf:
// .frostel.conf.frostel-save- and six letters or digits.
std::vector<std::string> TemporaryFiles(const std::string& folder, const std::string& file = "frostel.conf") {
  std::string listing;
  xtest::Run({"ls", "-A", folder}, &listing);
  const std::string prefix = "." + file + ".frostel-save-";
  std::vector<std::string> found;
  for (std::size_t start = 0; start < listing.size();) {
    const std::size_t end = listing.find('\n', start);
    const std::string name = listing.substr(start, end - start);
    start = end + 1;
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
        std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
      found.push_back(name);
    }
  }
  return found;
}

std::vector<std::string> Listing(const std::string& folder) {
  std::string listing;
  xtest::Run({"ls", "-A", folder}, &listing);
  std::vector<std::string> names;
  for (std::size_t start = 0; start < listing.size();) {
    const std::size_t end = listing.find('\n', start);
    names.push_back(listing.substr(start, end - start));
    start = end + 1;
  }
  std::sort(names.begin(), names.end());
  return names;
}

void MakeOld(const std::string& path) {
  const timespec times[2] = {{time(nullptr) - 600, 0}, {time(nullptr) - 600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(SettingsFile, TheNextSaveRemovesWhatKilledSavesLeftAndNothingElse) {
  SnowSaver first;
  SetSetting(first, ClassicSetting::SpeedLevel, 0);
  ASSERT_TRUE(first.PersistSettings(nullptr, true, 0));

  // Saves killed at random moments until some left their temporary file.
  std::mt19937 random(12);
  int kills = 0;
  while (kills < 400 && TemporaryFiles(folder_).size() < 5) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      SnowSaver saver;
      for (int i = 0;; ++i) {
        SetSetting(saver, ClassicSetting::SpeedLevel, i % 5);
        saver.PersistSettings(nullptr, true, 0);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 5000));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ++kills;
  }
  const std::vector<std::string> left = TemporaryFiles(folder_);
  RecordProperty("kills", kills);
  ASSERT_FALSE(left.empty()) << "no save was killed while writing, in " << kills << " kills";

  // The settings file came through every kill whole.
  const std::string text = xtest::ReadFile(file_);
  for (const char* name : {"000_000=", "000_001=", "000_002=", "000_003=", "000_004=", "000_100=", "000_101=",
                           "000_102=", "000_103=", "000_104=", "000_105="}) {
    EXPECT_NE(text.find(std::string("\n") + name), std::string::npos) << name << " in\n" << text;
  }
  SnowSaver loaded;
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_GE(SettingOf(loaded, ClassicSetting::SpeedLevel), 0);
  EXPECT_LE(SettingOf(loaded, ClassicSetting::SpeedLevel), 4);

  // Beside them: things the next save must leave alone. Files of the
  // temporary files' pattern that are not stale leftovers of ours...
  for (const std::string& name : left) MakeOld(folder_ + "/" + name);
  const std::string prefix = folder_ + "/.frostel.conf.frostel-save-";
  const std::string fresh = prefix + "Fresh1";  // a save running right now
  ASSERT_TRUE(xtest::WriteFile(fresh, "x"));
  const std::string busy = prefix + "Busy22";  // an old one a save still has open
  ASSERT_TRUE(xtest::WriteFile(busy, "x"));
  MakeOld(busy);
  const int busyFd = open(busy.c_str(), O_RDONLY);
  ASSERT_GE(busyFd, 0);
  ASSERT_EQ(flock(busyFd, LOCK_EX), 0);
  const std::string target = dir_.Path() + "/elsewhere";
  ASSERT_TRUE(xtest::WriteFile(target, "mine"));
  const std::string link = prefix + "Link33";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  MakeOld(link);
  const std::string folder = prefix + "Dir444";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  MakeOld(folder);
  std::string foreign;
  if (geteuid() == 0) {  // somebody else's file of the same pattern
    foreign = prefix + "Other6";
    ASSERT_TRUE(xtest::WriteFile(foreign, "theirs"));
    ASSERT_EQ(chown(foreign.c_str(), kNobody, kNobody), 0);
    MakeOld(foreign);
  }
  // ...and the user's own files, whatever they are called: copies, older
  // versions' leftovers (frostel.conf. and six letters or digits), other
  // files' temporary files, names that only look like ours.
  const std::vector<std::string> users = {"frostel.conf.bak",
                                          "frostel.conf.backup",
                                          "frostel.conf.Backup",
                                          "frostel.conf.BACKUP",
                                          "frostel.conf.202406",
                                          "frostel.conf.v2copy",
                                          "frostel.conf.gxubxs",
                                          "frostel.conf.Abc123",
                                          ".frostel.conf.swp",
                                          ".frostel.conf.frostel-save-Abc12",
                                          ".frostel.conf.frostel-save-Abc1234",
                                          ".frostel.conf.frostel-save-Ab-c12",
                                          ".other.conf.frostel-save-Abc123",
                                          "frostel.conf.frostel-save-Abc123"};
  for (const std::string& name : users) {
    ASSERT_TRUE(xtest::WriteFile(folder_ + "/" + name, "mine"));
    MakeOld(folder_ + "/" + name);
  }

  // A save that writes the file (one with nothing to change touches nothing,
  // so its speed differs from the one the kills left).
  const int speed = (SettingOf(loaded, ClassicSetting::SpeedLevel) + 1) % 5;
  SnowSaver next;
  SetSetting(next, ClassicSetting::SpeedLevel, speed);
  ASSERT_TRUE(next.PersistSettings(nullptr, true, 0));
  close(busyFd);

  std::vector<std::string> expected = {".frostel.conf.frostel-save-Busy22", ".frostel.conf.frostel-save-Dir444",
                                       ".frostel.conf.frostel-save-Fresh1", ".frostel.conf.frostel-save-Link33",
                                       "frostel.conf"};
  if (!foreign.empty()) expected.push_back(".frostel.conf.frostel-save-Other6");
  expected.insert(expected.end(), users.begin(), users.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(folder_), expected);
  for (const std::string& name : users) EXPECT_EQ(xtest::ReadFile(folder_ + "/" + name), "mine") << name;
  EXPECT_EQ(xtest::ReadFile(target), "mine");
  SnowSaver after;
  ASSERT_TRUE(after.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(after, ClassicSetting::SpeedLevel), speed);
}

// Every name mkstemp can pick is recognised as a leftover: lower-case words
// among them, which an older cleanup took for a user's copy and kept.
TEST_F(SettingsFile, LeftoversOfEverySuffixAreRemoved) {
  WriteSettings("000_103=1\n");
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(19);
  std::vector<std::string> suffixes = {"backup", "before", "aaaaaa", "ZZZZZZ", "000000", "gxubxs"};
  while (suffixes.size() < 1000) {
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    suffixes.push_back(suffix);
  }
  for (const std::string& suffix : suffixes) {
    const std::string path = folder_ + "/.frostel.conf.frostel-save-" + suffix;
    ASSERT_TRUE(xtest::WriteFile(path, "000_103=4\n"));
    MakeOld(path);
  }
  SnowSaver saver;
  SetSetting(saver, ClassicSetting::SpeedLevel, 3);
  ASSERT_TRUE(saver.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(TemporaryFiles(folder_), std::vector<std::string>());
  EXPECT_EQ(Listing(folder_), std::vector<std::string>{"frostel.conf"});
}

// The starting states a run can find. Every value of the table, some, values
// of the wrong kind, numbers outside a setting's range, and the ways people
// write files (comments, CRLF, a byte-order mark, no final newline).
struct StartingState {
  const char* what;
  const char* content;  // null: no file at all
};
const StartingState kStartingStates[] = {
    {"no file", nullptr},
    {"an empty file", ""},
    {"complete",
     "000_000=1\n000_001=0\n000_002=1\n000_003=100\n000_004=\"Current Resolution\"\n000_005=0\n000_006=0\n"
     "000_007=4\n000_100=80\n000_101=90\n000_102=100\n000_103=2\n000_104=3\n000_105=3\n000_106=0\n"},
    {"partial", "# only the speed and the colour\n000_103=4\n000_100=20\r\n000_101=40\r\n"},
    {"wrong-typed", "000_103=\"4\"\n000_004=640\n000_100=\"0.5\"\n000_005=\"60\"\n000_002=1 2\n"},
    {"out of range", "000_005=1001\n000_006=3\n000_007=17\n000_106=2\n000_103=99\n000_000=7\n000_105=6"},
    {"as people write", "\xEF\xBB\xBF# mine\n\n  000_103 = 1  \r\nsomebody_else=7\njust words\n000_103=3"},
};

// A run stores only what it changed: loaded and saved without a change, the
// file stays byte for byte as it was (not even rewritten), and no file or
// folder appears where there was none.
TEST_F(SettingsFile, ARunThatChangesNothingLeavesTheFileByteForByte) {
  for (const StartingState& state : kStartingStates) {
    SCOPED_TRACE(state.what);
    xtest::Run({"rm", "-rf", folder_});
    struct stat before {};
    if (state.content) {
      WriteSettings(state.content);
      MakeOld(file_);
      ASSERT_EQ(stat(file_.c_str(), &before), 0);
    }
    for (int run = 0; run < 2; ++run) {
      SnowSaver saver;
      saver.PersistSettings(nullptr, false, 0);
      EXPECT_TRUE(saver.PersistSettings(nullptr, true, 0));
    }
    if (!state.content) {
      EXPECT_NE(access(folder_.c_str(), F_OK), 0) << "a folder was made";
      continue;
    }
    EXPECT_TRUE(xtest::ReadFile(file_) == state.content) << xtest::ReadFile(file_);
    struct stat after {};
    ASSERT_EQ(stat(file_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_mtime, before.st_mtime) << "the file was written";
    EXPECT_EQ(Listing(folder_), std::vector<std::string>{"frostel.conf"});
  }
}

// What a run did change is all it stores: the one line rewritten, the rest
// of the file as it was.
TEST_F(SettingsFile, ARunStoresOnlyTheValueItChanged) {
  WriteSettings("# mine\n000_103=4\n000_005=1001\n000_002=0\n");
  SnowSaver saver;
  ASSERT_TRUE(saver.PersistSettings(nullptr, false, 0));
  SetSetting(saver, ClassicSetting::MouseFilter, 1);  // as a chosen resolution raises it
  ASSERT_TRUE(saver.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(xtest::ReadFile(file_), "# mine\n000_103=4\n000_005=1001\n000_002=1\n");
  // A value the file lacked is added, and only that one.
  SnowSaver again;
  ASSERT_TRUE(again.PersistSettings(nullptr, false, 0));
  SetSetting(again, ClassicSetting::BigFlakeLevel, 5);
  ASSERT_TRUE(again.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(xtest::ReadFile(file_), "# mine\n000_103=4\n000_005=1001\n000_002=1\n000_104=5\n");
}

// A save of the user's choice (-save) that did not change a value leaves a
// number the load refused as it was written, perhaps by a newer version;
// values the file lacked are added, values changed are rewritten.
TEST_F(SettingsFile, AChosenSaveKeepsStoredValuesItRefusedAndNobodyChanged) {
  WriteSettings("000_005=1001\n000_006=3\n000_007=17\n000_106=2\n000_103=\"fast\"\n000_104=1\n");
  SnowSaver saver;
  ASSERT_TRUE(saver.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(saver.Extra(ExtraSetting::FrameRateLimit), kFrameRateDisplayRefresh);
  EXPECT_EQ(saver.Extra(ExtraSetting::Monitors), kMonitorsEach);
  EXPECT_EQ(saver.Extra(ExtraSetting::SmoothEdges), kSmoothEdgesAutomatic);
  EXPECT_EQ(saver.Extra(ExtraSetting::Proportions), kProportionsMatchScreen);
  SetSetting(saver, ClassicSetting::SpeedLevel, 1);
  SetSetting(saver, ExtraSetting::Monitors, kMonitorsSpan);  // this one the user did change
  saver.ChooseAllSettings();
  ASSERT_TRUE(saver.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(xtest::ReadFile(file_),
            "000_005=1001\n000_006=1\n000_007=17\n000_106=2\n000_103=1\n000_104=1\n"
            "000_000=1\n000_001=0\n000_002=1\n000_003=100\n000_004=\"Current Resolution\"\n000_100=80\n000_101=90\n"
            "000_102=100\n000_105=3\n000_107=1\n000_108=1\n");
}

// A line that does not parse is named in a warning, once for each such
// line; a save of the value it meant takes that line's place (one line for
// the name, not a second one at the end), keeping the file's line ends.
TEST_F(SettingsFile, ADamagedLineIsNamedAndASaveOfItsValueTakesItsPlace) {
  const struct {
    const char* what;
    std::string line;
  } cases[] = {{"a plus sign", "000_103=+1"},
               {"hexadecimal", "000_103=0x1"},
               {"past 32 bits", "000_103=4294967296"},
               {"a NUL byte", std::string("000_103=1\0", 10)},
               {"no value", "000_103="}};
  for (const char* end : {"\n", "\r\n", "\r"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (end[1] ? ", CRLF" : end[0] == '\r' ? ", CR" : ", LF"));
      WriteSettings(std::string("# mine") + end + c.line + end + "000_104=1" + end);
      SnowSaver saver;
      ASSERT_TRUE(saver.PersistSettings(nullptr, false, 0));
      EXPECT_EQ(SettingOf(saver, ClassicSetting::SpeedLevel), 2);
      EXPECT_EQ(SettingOf(saver, ClassicSetting::BigFlakeLevel), 1);
      const std::vector<std::string> warnings = platform::SettingsFileWarnings();
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0].rfind(file_ + " line 2: \"000_103=", 0), 0u) << warnings[0];

      SetSetting(saver, ClassicSetting::SpeedLevel, 4);
      saver.ChooseAllSettings();
      ASSERT_TRUE(saver.PersistSettings(nullptr, true, 0)) << platform::LastSettingsFileError();
      const std::string after = xtest::ReadFile(file_);
      EXPECT_EQ(after.rfind(std::string("# mine") + end + "000_103=4" + end + "000_104=1" + end, 0), 0u) << after;
      std::size_t lines = 0;
      for (std::size_t at = after.find("000_103="); at != std::string::npos; at = after.find("000_103=", at + 1))
        ++lines;
      EXPECT_EQ(lines, 1u) << after;
      // Every line, those added too, ends as the file's lines do.
      std::string rest = after;
      for (std::size_t at = rest.find(end); at != std::string::npos; at = rest.find(end, at))
        rest.erase(at, strlen(end));
      EXPECT_EQ(rest.find_first_of("\r\n"), std::string::npos) << after;
      SnowSaver again;
      ASSERT_TRUE(again.PersistSettings(nullptr, false, 0));
      EXPECT_EQ(SettingOf(again, ClassicSetting::SpeedLevel), 4);
      EXPECT_EQ(SettingOf(again, ClassicSetting::BigFlakeLevel), 1);
      EXPECT_TRUE(platform::SettingsFileWarnings().empty());
    }
  }
  // Lines that name no value are named too, and stay as they were.
  WriteSettings("just some words\n#fine\n\n000 103=2\n000_103=3\n");
  SnowSaver saver;
  ASSERT_TRUE(saver.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(saver, ClassicSetting::SpeedLevel), 3);
  const std::vector<std::string> warnings = platform::SettingsFileWarnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find(" line 1: \"just some words\""), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find(" line 4: \"000 103=2\""), std::string::npos) << warnings[1];
  SetSetting(saver, ClassicSetting::SpeedLevel, 1);
  ASSERT_TRUE(saver.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(xtest::ReadFile(file_), "just some words\n#fine\n\n000 103=2\n000_103=1\n");
}

// A settings file of several hard links is not split from its other names
// (they would keep the old values): the save is refused with the reason and
// every name stays as it was.
TEST_F(SettingsFile, AHardLinkedFileIsRefusedWithTheReason) {
  WriteSettings("000_103=1\n");
  const std::string other = dir_.Path() + "/backup.conf";
  ASSERT_EQ(link(file_.c_str(), other.c_str()), 0);
  SnowSaver saver;
  ASSERT_TRUE(saver.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(saver, ClassicSetting::SpeedLevel), 1);
  SetSetting(saver, ClassicSetting::SpeedLevel, 4);
  EXPECT_FALSE(saver.PersistSettings(nullptr, true, 0));
  const std::string why = platform::LastSettingsFileError();
  EXPECT_NE(why.find(file_ + " has 2 hard links"), std::string::npos) << why;
  struct stat st {};
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_EQ(xtest::ReadFile(file_), "000_103=1\n");
  EXPECT_EQ(xtest::ReadFile(other), "000_103=1\n");
  EXPECT_EQ(Listing(folder_), std::vector<std::string>{"frostel.conf"});
}

// A save makes only the settings' own folders, below an XDG_CONFIG_HOME or
// HOME that exists: a service account's HOME that does not exist is not
// made, nor its parents.
TEST_F(SettingsFile, ASaveMakesOnlyItsOwnFoldersBelowAnExistingHome) {
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  const std::string missing = dir_.Path() + "/nonexistent/deep/home";
  const struct {
    const char* what;
    std::string xdg;  // "": unset
    std::string home;
    const char* reason;  // "": the save succeeds
    std::string made;    // the file it makes
  } cases[] = {
      {"a missing HOME", "", missing, "HOME (", ""},
      {"a missing XDG_CONFIG_HOME", dir_.Path() + "/no-config", dir_.Path(), "XDG_CONFIG_HOME (", ""},
      {"an existing HOME", "", dir_.Path() + "/me", "", dir_.Path() + "/me/.config/frostel/frostel.conf"},
      {"an existing XDG_CONFIG_HOME", dir_.Path() + "/me/cfg", missing, "",
       dir_.Path() + "/me/cfg/frostel/frostel.conf"},
  };
  ASSERT_EQ(mkdir((dir_.Path() + "/me").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir_.Path() + "/me/cfg").c_str(), 0700), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.xdg.empty() ? unsetenv("XDG_CONFIG_HOME") : setenv("XDG_CONFIG_HOME", c.xdg.c_str(), 1);
    setenv("HOME", c.home.c_str(), 1);
    SnowSaver saver;
    SetSetting(saver, ClassicSetting::SpeedLevel, 4);
    saver.ChooseAllSettings();
    const bool saved = saver.PersistSettings(nullptr, true, 0);
    const std::string why = platform::LastSettingsFileError();
    if (c.reason[0]) {
      EXPECT_FALSE(saved);
      EXPECT_NE(why.find(std::string(c.reason) + (c.xdg.empty() ? c.home : c.xdg) + ") is not an existing folder"),
                std::string::npos)
          << why;
    } else {
      EXPECT_TRUE(saved) << why;
      EXPECT_NE(xtest::ReadFile(c.made).find("000_103=4\n"), std::string::npos);
      struct stat st {};
      ASSERT_EQ(stat(c.made.substr(0, c.made.rfind('/')).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_NE(access((dir_.Path() + "/nonexistent").c_str(), F_OK), 0) << "a missing HOME's parents were made";
    EXPECT_NE(access((dir_.Path() + "/no-config").c_str(), F_OK), 0) << "a missing XDG_CONFIG_HOME was made";
  }
  savedHome.empty() ? unsetenv("HOME") : setenv("HOME", savedHome.c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
}

// Dotfile managers link the settings file to one kept elsewhere: a save
// writes through the link (its temporary file beside the target, renamed
// over it) and the link stays a link.
TEST_F(SettingsFile, ASymlinkedFileIsWrittenThroughAndStaysALink) {
  const std::string dotfiles = dir_.Path() + "/dotfiles";
  ASSERT_EQ(mkdir(dotfiles.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  const std::string target = dotfiles + "/frostel.conf";
  ASSERT_TRUE(xtest::WriteFile(target, "# kept in git\n000_103=4\n"));
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  const struct {
    const char* what;
    std::string link;  // what frostel.conf links to
  } cases[] = {{"a relative link", "../dotfiles/frostel.conf"},
               {"an absolute link", target},
               {"a link to a link", dir_.Path() + "/second-link"}};
  ASSERT_EQ(symlink(target.c_str(), (dir_.Path() + "/second-link").c_str()), 0);
  int speed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(file_.c_str());
    ASSERT_EQ(symlink(c.link.c_str(), file_.c_str()), 0);
    SnowSaver saver;
    ASSERT_TRUE(saver.PersistSettings(nullptr, false, 0));
    EXPECT_EQ(SettingOf(saver, ClassicSetting::SpeedLevel), speed == 0 ? 4 : speed - 1);
    SetSetting(saver, ClassicSetting::SpeedLevel, speed++);
    ASSERT_TRUE(saver.PersistSettings(nullptr, true, 0)) << platform::LastSettingsFileError();
    struct stat st {};
    ASSERT_EQ(lstat(file_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    char text[512] = {};
    ASSERT_GT(readlink(file_.c_str(), text, sizeof text - 1), 0);
    EXPECT_EQ(std::string(text), c.link);
    EXPECT_EQ(xtest::ReadFile(target), "# kept in git\n000_103=" + std::to_string(speed - 1) + "\n");
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(Listing(dotfiles), std::vector<std::string>{"frostel.conf"});
    EXPECT_EQ(Listing(folder_), std::vector<std::string>{"frostel.conf"});
  }
}

// A link that leads nowhere, or in a circle: a save fails with the reason and
// changes nothing; a run says why it uses the defaults.
TEST_F(SettingsFile, ADanglingLinkOrALinkLoopFailsWithTheReason) {
  ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  const std::string missing = dir_.Path() + "/dotfiles/frostel.conf";
  const std::string other = folder_ + "/other.conf";
  const struct {
    const char* what;
    std::string from, to;
    const char* reason;
  } cases[] = {{"dangling", file_, missing, "is a symbolic link to "},
               {"loop", file_, other, "is a symbolic link that leads back to itself"}};
  ASSERT_EQ(symlink(file_.c_str(), other.c_str()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(file_.c_str());
    ASSERT_EQ(symlink(c.to.c_str(), file_.c_str()), 0);
    SnowSaver saver;
    EXPECT_FALSE(saver.PersistSettings(nullptr, false, 0));
    EXPECT_NE(platform::LastSettingsFileError().find(c.reason), std::string::npos) << platform::LastSettingsFileError();
    SetSetting(saver, ClassicSetting::SpeedLevel, 4);
    saver.ChooseAllSettings();
    EXPECT_FALSE(saver.PersistSettings(nullptr, true, 0));
    const std::string why = platform::LastSettingsFileError();
    EXPECT_NE(why.find(file_ + " " + c.reason), std::string::npos) << why;
    if (std::string(c.what) == "dangling") {
      EXPECT_NE(why.find(missing + ", which does not exist"), std::string::npos) << why;
    }
    struct stat st {};
    ASSERT_EQ(lstat(file_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(access(missing.c_str(), F_OK), 0) << "the link's target was made";
    EXPECT_EQ(Listing(folder_), (std::vector<std::string>{"frostel.conf", "other.conf"}));
  }
}

// Messages that say what happened, and files they concern left alone.
TEST_F(SettingsFile, UnusableFilesAreReportedForWhatTheyAre) {
  // UTF-16 (either byte order) is no settings file: reported as such, the
  // defaults used, and a save refuses to add UTF-8 lines to it.
  const std::string utf16le = std::string("\xFF\xFE", 2) + std::string(
                                                               "0\0"
                                                               "0\0"
                                                               "0\0"
                                                               "_\0"
                                                               "1\0"
                                                               "0\0"
                                                               "3\0"
                                                               "=\0"
                                                               "4\0"
                                                               "\n\0",
                                                               20);
  const std::string utf16be = std::string("\xFE\xFF", 2) + std::string(
                                                               "\0"
                                                               "0"
                                                               "\0"
                                                               "0"
                                                               "\0"
                                                               "0"
                                                               "\0"
                                                               "_"
                                                               "\0"
                                                               "1"
                                                               "\0"
                                                               "0"
                                                               "\0"
                                                               "3"
                                                               "\0"
                                                               "="
                                                               "\0"
                                                               "4"
                                                               "\0"
                                                               "\n",
                                                               20);
  for (const std::string& wide : {utf16le, utf16be}) {
    WriteSettings(wide);
    SnowSaver saver;
    EXPECT_FALSE(saver.PersistSettings(nullptr, false, 0));
    ExpectDefaults(saver);
    EXPECT_EQ(platform::LastSettingsFileError(),
              file_ + " is UTF-16 text; a settings file is UTF-8 (or plain ASCII) text");
    SetSetting(saver, ClassicSetting::SpeedLevel, 1);
    saver.ChooseAllSettings();
    EXPECT_FALSE(saver.PersistSettings(nullptr, true, 0));
    EXPECT_NE(platform::LastSettingsFileError().find("is UTF-16 text"), std::string::npos);
    EXPECT_TRUE(xtest::ReadFile(file_) == wide);
  }

  // A file a save would grow past 1 MiB: the message names that, and the
  // file stays.
  std::string big = "000_103=4\n";
  while (big.size() < 1024 * 1024 - 100) big += "# padding padding padding padding padding padding\n";
  WriteSettings(big);
  SnowSaver saver;
  ASSERT_TRUE(saver.PersistSettings(nullptr, false, 0));
  saver.ChooseAllSettings();
  EXPECT_FALSE(saver.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(platform::LastSettingsFileError(),
            "these settings would make " + file_ + " larger than 1 MiB, too large for a settings file");
  EXPECT_TRUE(xtest::ReadFile(file_) == big);
  EXPECT_EQ(Listing(folder_), std::vector<std::string>{"frostel.conf"});
}

// Where the file lives, as the environment says, and why there is none.
TEST_F(SettingsFile, ThePlaceComesFromTheEnvironmentWithoutDoubleSlashes) {
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  const struct {
    const char* xdg;   // null: unset
    const char* home;  // null: unset
    const char* path;  // "": none
    const char* reason;
  } cases[] = {
      {"/x/y", "/home/me", "/x/y/frostel/frostel.conf", ""},
      {"/x//y/", nullptr, "/x/y/frostel/frostel.conf", ""},
      {"/", nullptr, "/frostel/frostel.conf", ""},
      {nullptr, "/home/me/", "/home/me/.config/frostel/frostel.conf", ""},
      {nullptr, "/", "/.config/frostel/frostel.conf", ""},
      {nullptr, "//home//me", "/home/me/.config/frostel/frostel.conf", ""},
      {"relative/dir", "/home/me", "/home/me/.config/frostel/frostel.conf", ""},
      {nullptr, nullptr, "", "neither XDG_CONFIG_HOME nor HOME is set"},
      {nullptr, "me", "", "HOME (me) is a relative path, not an absolute one, and XDG_CONFIG_HOME is not set"},
      {"cfg", "me", "", "XDG_CONFIG_HOME (cfg) and HOME (me) are relative paths, not absolute ones"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    c.xdg ? setenv("XDG_CONFIG_HOME", c.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(platform::SettingsFilePath("Software\\Quarlen\\Frostel\\"), c.path);
    EXPECT_EQ(platform::NoSettingsFileReason(), c.reason);
    if (c.path[0]) continue;
    SnowSaver saver;
    EXPECT_FALSE(saver.PersistSettings(nullptr, false, 0));
    // A relative path given is reported at a load too; nothing set is a
    // quiet start with the defaults.
    EXPECT_EQ(platform::LastSettingsFileError(), c.home ? "no settings file: " + std::string(c.reason) : "");
    EXPECT_FALSE(saver.PersistSettings(nullptr, true, 0));
    EXPECT_EQ(platform::LastSettingsFileError(), "no place for the settings: " + std::string(c.reason));
  }
  if (!savedHome.empty()) setenv("HOME", savedHome.c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
}

}  // namespace
