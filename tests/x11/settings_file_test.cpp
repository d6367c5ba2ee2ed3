// The Linux settings file through the saver's own load and save: every one
// of the eleven values, damaged files, values of the wrong kind, and how the
// file is replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/posix/settings_file.h"
#include "snow/snow_saver.h"
#include "x_test_support.h"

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

  xtest::TempDir dir_;
  std::string folder_;
  std::string file_;
};

void ExpectDefaults(const SnowSaver& s) {
  EXPECT_EQ(s.threadPriority, 1u);
  EXPECT_EQ(s.showFrameRate, 0u);
  EXPECT_EQ(s.mouseFilter, 1);
  EXPECT_EQ(s.reservedFactor, 1.0f);
  EXPECT_STREQ(s.resolution, "Current Resolution");
  EXPECT_EQ(s.backgroundColor.x, 0.8f);
  EXPECT_EQ(s.backgroundColor.y, 0.9f);
  EXPECT_EQ(s.backgroundColor.z, 1.0f);
  EXPECT_EQ(s.speedLevel, 2);
  EXPECT_EQ(s.bigFlakeLevel, 3u);
  EXPECT_EQ(s.smallFlakeLevel, 3u);
}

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
  saved.threadPriority = 2;
  saved.showFrameRate = 1;
  saved.mouseFilter = -1;
  saved.reservedFactor = 2.5f;
  std::strcpy(saved.resolution, "1024x768x32 60Hz");
  saved.backgroundColor = Vec3(0.25f, 0.5f, 0.75f);
  saved.speedLevel = 4;
  saved.bigFlakeLevel = 5;
  saved.smallFlakeLevel = 0;
  ASSERT_TRUE(saved.PersistSettings(nullptr, true, 0));

  // One line per value: integers in decimal, floats in hundredths, the text
  // in quotes.
  const std::string text = xtest::ReadFile(file_);
  for (const char* line : {"000_000=2\n", "000_001=1\n", "000_002=-1\n", "000_003=250\n",
                           "000_004=\"1024x768x32 60Hz\"\n", "000_100=25\n", "000_101=50\n", "000_102=75\n",
                           "000_103=4\n", "000_104=5\n", "000_105=0\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
  }

  SnowSaver loaded;
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(loaded.threadPriority, 2u);
  EXPECT_EQ(loaded.showFrameRate, 1u);
  EXPECT_EQ(loaded.mouseFilter, -1);
  EXPECT_EQ(loaded.reservedFactor, 2.5f);
  EXPECT_STREQ(loaded.resolution, "1024x768x32 60Hz");
  EXPECT_EQ(loaded.backgroundColor.x, 0.25f);
  EXPECT_EQ(loaded.backgroundColor.y, 0.5f);
  EXPECT_EQ(loaded.backgroundColor.z, 0.75f);
  EXPECT_EQ(loaded.speedLevel, 4);
  EXPECT_EQ(loaded.bigFlakeLevel, 5u);
  EXPECT_EQ(loaded.smallFlakeLevel, 0u);

  // Loading and saving again changes nothing, not even the bytes.
  ASSERT_TRUE(loaded.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(xtest::ReadFile(file_), text);
}

// The eleven classic values, with the new framework values (000_005 frame-rate
// limit, 000_006 monitors, 000_007 smooth edges) after the framework's five
// and the new snowfall value (000_106 proportions) after the snowfall's six.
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
            "000_006=0\n000_007=4\n000_100=80\n000_101=90\n000_102=100\n000_103=2\n000_104=3\n000_105=3\n"
            "000_106=0\n");
}

TEST_F(SettingsFile, TextsWithQuotesBackslashesAndControlCharactersStayOnOneLine) {
  SnowSaver saved;
  const std::string odd = "a\"b\\c\nd\re\tf\x01g=h #i";
  std::strcpy(saved.resolution, odd.c_str());
  ASSERT_TRUE(saved.PersistSettings(nullptr, true, 0));
  const std::string text = xtest::ReadFile(file_);
  EXPECT_NE(text.find("000_004=\"a\\\"b\\\\c\\nd\\re\\tf\\x01g=h #i\"\n"), std::string::npos) << text;

  SnowSaver loaded;
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(std::string(loaded.resolution), odd);

  // The longest text a setting holds, 255 characters, comes back whole.
  std::string longest(255, 'x');
  std::strcpy(saved.resolution, longest.c_str());
  ASSERT_TRUE(saved.PersistSettings(nullptr, true, 0));
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(std::string(loaded.resolution), longest);
}

TEST_F(SettingsFile, NoFileGivesTheDefaults) {
  SnowSaver loaded;
  loaded.speedLevel = 0;
  EXPECT_FALSE(loaded.PersistSettings(nullptr, false, 0));
  ExpectDefaults(loaded);
}

TEST_F(SettingsFile, ADamagedFileLoadsWhatItCan) {
  std::string content =
      "# a comment\n"
      "\n"
      "000_103=4\r\n"                          // CRLF is fine
      "  000_105 = 1  \n"                      // so are spaces around name and value
      "000_104=\n"                             // no value
      "000_100=\"unterminated\n"               // wrong kind and unterminated
      "000_101=99999999999\n"                  // does not fit 32 bits
      "000_102=5O\n"                           // a letter O, not a zero
      "000_001=+1\n"                           // no sign but '-'
      "000_002=1 2\n"                          // two numbers
      "000 003=50\n"                           // a space in the name
      "=7\n"                                   // no name
      "just some words\n"
      "000_004=\"bad escape \\q\"\n"
      "\xff\xfe\x80 binary junk \x01\x02\n";
  content += std::string("000_000=2\0junk\n", 15);  // a NUL inside the line
  content += "000_101=50\n";                         // a later good line still counts
  content += "000_103=3\n";                          // and the last of two wins
  content += "000_004=\"1280x1024x32 75Hz\"";         // no final newline
  WriteSettings(content);

  SnowSaver loaded;
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(loaded.speedLevel, 3);
  EXPECT_EQ(loaded.smallFlakeLevel, 1u);
  EXPECT_EQ(loaded.bigFlakeLevel, 3u);
  EXPECT_EQ(loaded.backgroundColor.x, 0.8f);
  EXPECT_EQ(loaded.backgroundColor.y, 0.5f);
  EXPECT_EQ(loaded.backgroundColor.z, 1.0f);
  EXPECT_EQ(loaded.showFrameRate, 0u);
  EXPECT_EQ(loaded.mouseFilter, 1);
  EXPECT_EQ(loaded.reservedFactor, 1.0f);
  EXPECT_EQ(loaded.threadPriority, 1u);
  EXPECT_STREQ(loaded.resolution, "1280x1024x32 75Hz");
}

TEST_F(SettingsFile, ValuesOfTheWrongKindOrSizeAreRefused) {
  WriteSettings(
      "000_000=\"2\"\n"        // text where an integer belongs
      "000_003=\"1.5\"\n"      // text where hundredths belong
      "000_004=640\n"          // an integer where the text belongs
      "000_103=\"fast\"\n"
      "000_105=\"\"\n"
      "000_104=4\n");         // the one good value
  SnowSaver loaded;
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(loaded.threadPriority, 1u);
  EXPECT_EQ(loaded.reservedFactor, 1.0f);
  EXPECT_STREQ(loaded.resolution, "Current Resolution");
  EXPECT_EQ(loaded.speedLevel, 2);
  EXPECT_EQ(loaded.smallFlakeLevel, 3u);
  EXPECT_EQ(loaded.bigFlakeLevel, 4u);

  // A text of 256 characters does not fit the 256-byte buffer with its NUL.
  WriteSettings("000_004=\"" + std::string(256, 'y') + "\"\n");
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_STREQ(loaded.resolution, "Current Resolution");
}

TEST_F(SettingsFile, ASaveReplacesTheFileWholeAndKeepsOtherValues) {
  WriteSettings("000_103=0\nsomebody_else=7\n000_004=\"old\"\n");
  ASSERT_EQ(chmod(file_.c_str(), 0644), 0);
  // A second name for the old file: writing in place would change it too.
  const std::string oldLink = dir_.Path() + "/old-settings";
  ASSERT_EQ(link(file_.c_str(), oldLink.c_str()), 0);
  const std::string before = xtest::ReadFile(oldLink);

  SnowSaver saver;
  saver.speedLevel = 3;
  ASSERT_TRUE(saver.PersistSettings(nullptr, true, 0));

  EXPECT_EQ(xtest::ReadFile(oldLink), before);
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

TEST_F(SettingsFile, AnOversizedFileIsReadOnlyAsFarAsASettingsFileGoes) {
  std::string content = "000_103=4\n";
  while (content.size() < 200 * 1024) content += "# padding padding padding padding padding padding\n";
  content += "000_104=5\n";  // far past any real settings file: not read
  WriteSettings(content);
  SnowSaver loaded;
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(loaded.speedLevel, 4);
  EXPECT_EQ(loaded.bigFlakeLevel, 3u);
}

}  // namespace
