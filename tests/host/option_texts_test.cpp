// The option texts made from the settings table: a row's --help lines,
// manual page entry and frostel.xml select (a row with texts of its own and
// one without), the generated parts of a file between their marker lines,
// and frostel-texts checking and writing the source tree's files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/generated_region.h"
#include "host/option_texts.h"
#include "tests/support/scratch_dir.h"

namespace {

// A row added the way ARCHITECTURE.md's worked example adds one, with no
// texts of its own.
constexpr SettingChoice kWindChoices[] = {{0, "Calm", "calm"}, {1, "Breeze", "breeze"}, {2, "Gale", "gale"}};

SettingRow WindRow(std::int32_t minimum, std::int32_t maximum, const char* meaning) {
  SettingRow row;
  row.option = "wind";
  row.name = "Wind";
  row.help = "How hard the wind blows the flakes sideways.";
  row.choices = kWindChoices;
  row.choiceCount = 3;
  row.defaultValue = 1;
  row.minimum = minimum;
  row.maximum = maximum;
  row.numberMeaning = meaning;
  return row;
}

TEST(OptionTexts, ARowWithoutTextsOfItsOwnGetsThemFromItsChoices) {
  const SettingRow wind = WindRow(1, 0, nullptr);
  EXPECT_EQ(hostkit::OptionUsage(wind),
            "  -wind VALUE\n"
            "                           calm, breeze, gale (default breeze)\n");
  EXPECT_EQ(hostkit::OptionManual(wind),
            ".TP\n"
            ".BI \\-wind \" VALUE\"\n"
            "How hard the wind blows the flakes sideways.\n"
            "\\fBcalm\\fR, \\fBbreeze\\fR (the default) or \\fBgale\\fR.\n");
  EXPECT_EQ(hostkit::OptionXml(wind),
            "      <select id=\"wind\">\n"
            "        <option id=\"wind-stored\" _label=\"Wind: as stored\"/>\n"
            "        <option id=\"wind-calm\" _label=\"Wind: Calm\" arg-set=\"-wind calm\"/>\n"
            "        <option id=\"wind-breeze\" _label=\"Wind: Breeze\" arg-set=\"-wind breeze\"/>\n"
            "        <option id=\"wind-gale\" _label=\"Wind: Gale\" arg-set=\"-wind gale\"/>\n"
            "      </select>\n");

  // With numbers besides the choices, both texts name the range.
  const SettingRow counted = WindRow(3, 30, "metres a second");
  EXPECT_EQ(hostkit::OptionUsage(counted),
            "  -wind VALUE\n"
            "                           calm, breeze, gale,\n"
            "                           or 3-30 metres a second (default breeze)\n");
  EXPECT_NE(hostkit::OptionManual(counted).find("\\fBgale\\fR, or 3 to 30 metres a second.\n"), std::string::npos)
      << hostkit::OptionManual(counted);
}

// A switch added without texts: the option alone turns it on, its off
// option off, in every text.
TEST(OptionTexts, ASwitchWithoutTextsOfItsOwnGetsBothOptions) {
  static constexpr SettingChoice kChoices[] = {{0, "Off", "off"}, {1, "On", "on"}};
  SettingRow sparkle;
  sparkle.option = "sparkle";
  sparkle.offOption = "no-sparkle";
  sparkle.name = "Sparkle";
  sparkle.help = "Lets the flakes glint.";
  sparkle.input = SettingInput::Switch;
  sparkle.choices = kChoices;
  sparkle.choiceCount = 2;
  EXPECT_EQ(hostkit::OptionUsage(sparkle),
            "  -sparkle                 Lets the flakes glint.\n"
            "  -no-sparkle              the opposite\n");
  EXPECT_EQ(hostkit::OptionManual(sparkle),
            ".TP\n.B \\-sparkle\nLets the flakes glint.\n"
            ".TP\n.B \\-no\\-sparkle\nThe opposite.\n");
  const std::string xml = hostkit::OptionXml(sparkle);
  EXPECT_NE(xml.find("<option id=\"sparkle-on\" _label=\"Sparkle: On\" arg-set=\"-sparkle\"/>\n"
                     "        <option id=\"sparkle-off\" _label=\"Sparkle: Off\" arg-set=\"-no-sparkle\"/>"),
            std::string::npos)
      << xml;

  // Without an off option there is no line, entry or choice for one.
  sparkle.offOption = nullptr;
  EXPECT_EQ(hostkit::OptionUsage(sparkle), "  -sparkle                 Lets the flakes glint.\n");
  EXPECT_EQ(hostkit::OptionManual(sparkle).find("opposite"), std::string::npos);
  EXPECT_EQ(hostkit::OptionXml(sparkle).find("sparkle-off"), std::string::npos);
}

// The layout rules the classic rows' lines follow: the classic spelling
// first, a spelling that reaches the column, a switch and its off option.
TEST(OptionTexts, TheClassicRowsLinesKeepTheirLayout) {
  const std::string usage = hostkit::SaverOptionsUsage();
  for (const char* lines : {
           "  -speed SPEED             very-slow, slow, normal, fast, insane (0-4)\n",
           "  -small-white-snowflakes COUNT\n"
           "  -small-flakes COUNT      how many small white flakes fall:\n"
           "                           none, very-few, a-few, normal, a-lot, a-bunch (0-5)\n",
           "  -background-color COLOR\n"
           "  -background-colour COLOR RRGGBB in hex (0a1430), or R,G,B with each from 0\n",
           "  -show-framerate, -fps    show the frame-rate counter\n"
           "  -hide-framerate, -no-fps hide it\n",
           "  -delay MICROSECONDS      at most one frame every MICROSECONDS, 0-1000000\n",
       }) {
    EXPECT_NE(usage.find(lines), std::string::npos) << lines << "\nin\n" << usage;
  }
  const std::string manual = hostkit::SaverOptionsManual();
  for (const char* lines : {
           ".TP\n.BI \\-small\\-white\\-snowflakes \" COUNT\\fR, \" \\-small\\-flakes \" COUNT\"\n",
           ".TP\n.BR \\-show\\-framerate \", \" \\-fps\nShow the frame-rate counter.\n"
           ".TP\n.BR \\-hide\\-framerate \", \" \\-no\\-fps\nHide it.\n",
       }) {
    EXPECT_NE(manual.find(lines), std::string::npos) << lines << "\nin\n" << manual;
  }
  // The arguments frostel.xml hands over take the classic spellings.
  EXPECT_NE(hostkit::SaverOptionsXml(true).find("arg-set=\"-big-blue-snowflakes a-lot\""), std::string::npos);
  EXPECT_EQ(hostkit::SaverOptionsXml(true).find("-frame-rate-limit"), std::string::npos);
  EXPECT_NE(hostkit::SaverOptionsXml(false).find("arg-set=\"-frame-rate-limit display\""), std::string::npos);
}

TEST(GeneratedRegion, TheLinesBetweenTheMarkersAreReplacedAndNothingElse) {
  const std::string file =
      "head\n"
      "<!-- BEGIN part: made by a program -->\n"
      "old 1\n"
      "old 2\n"
      "<!-- END part -->\n"
      "<!-- BEGIN part-two -->\n"
      "<!-- END part-two -->\n"
      "tail";
  std::string out;
  ASSERT_TRUE(hostkit::ReplaceGeneratedRegion(file, "part", "new\n", &out).ok);
  EXPECT_EQ(out,
            "head\n"
            "<!-- BEGIN part: made by a program -->\n"
            "new\n"
            "<!-- END part -->\n"
            "<!-- BEGIN part-two -->\n"
            "<!-- END part-two -->\n"
            "tail");
  ASSERT_TRUE(hostkit::ReplaceGeneratedRegion(out, "part-two", "", &out).ok);
  EXPECT_NE(out.find("<!-- BEGIN part-two -->\n<!-- END part-two -->\n"), std::string::npos);
}

TEST(GeneratedRegion, MarkersMissingTwiceOrOutOfOrderAreRefusedByName) {
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"a\n.\\\" END part\n", "no 'BEGIN part' line"},
      {".\\\" BEGIN part\na\n", "no 'END part' line"},
      {".\\\" BEGIN partial\n.\\\" END partial\n", "no 'BEGIN part' line"},
      {".\\\" BEGIN part\n.\\\" BEGIN part\n.\\\" END part\n", "two 'BEGIN part' lines"},
      {".\\\" BEGIN part\n.\\\" END part\n.\\\" END part\n", "two 'END part' lines"},
      {".\\\" END part\n.\\\" BEGIN part\n", "'END part' comes before 'BEGIN part'"},
  };
  for (const auto& c : cases) {
    std::string out = "unchanged";
    const hostkit::HostResult result = hostkit::ReplaceGeneratedRegion(c.file, "part", "x\n", &out);
    EXPECT_FALSE(result.ok) << c.file;
    EXPECT_EQ(result.message, c.message) << c.file;
    EXPECT_EQ(out, "unchanged");
  }
}

TEST(GeneratedRegion, DifferencesNameTheLinesAndBothTexts) {
  EXPECT_EQ(hostkit::LineDifferences("a\nb\nc\n", "a\nb\nc\n"), "");
  EXPECT_EQ(hostkit::LineDifferences("a\nb\nc\n", "a\nB\nc\nd\n"),
            "  line 2: 'b'\n    the table makes 'B'\n"
            "  line 4: (no line)\n    the table makes 'd'\n");
  EXPECT_EQ(hostkit::LineDifferences("1\n2\n3\n", "x\ny\nz\n", 1),
            "  line 1: '1'\n    the table makes 'x'\n  (and 2 lines more)\n");
}

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Runs frostel-texts with `arguments`; its exit status and, in *output,
// what it printed.
int RunTexts(const std::string& arguments, std::string* output) {
  const std::string command = std::string("'") + FROSTEL_TEXTS + "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  output->clear();
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output->append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// On a copy of the source tree's two files: a hand edit inside a generated
// part is named with its line and the command that mends it; --write mends
// it and keeps every line outside the parts.
TEST(FrostelTexts, ChecksTheFilesAndWritesTheirGeneratedParts) {
  ScratchDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::filesystem::path root = dir.Path();
  std::filesystem::create_directories(root / "x11");
  std::filesystem::create_directories(root / "packaging");
  const std::string xml = Read(FROSTEL_SOURCE_DIR "/x11/frostel.xml");
  const std::string man = Read(FROSTEL_SOURCE_DIR "/packaging/frostel.6");
  ASSERT_FALSE(xml.empty());
  ASSERT_FALSE(man.empty());
  Write(root / "x11/frostel.xml", xml);
  Write(root / "packaging/frostel.6", man);

  std::string output;
  EXPECT_EQ(RunTexts("'" + root.string() + "'", &output), 0) << output;

  // A label changed by hand, inside the part, and a description line
  // outside it, which stays.
  std::string edited = xml;
  const std::size_t label = edited.find("_label=\"Speed: Fast\"");
  ASSERT_NE(label, std::string::npos);
  edited.replace(label, 20, "_label=\"Speed: Quick\"");
  const std::size_t description = edited.find("An animated three-dimensional snowfall");
  ASSERT_NE(description, std::string::npos);
  edited.insert(description, "Edited: ");
  Write(root / "x11/frostel.xml", edited);
  const int line = 1 + static_cast<int>(std::count(edited.begin(), edited.begin() + label, '\n'));

  EXPECT_EQ(RunTexts("'" + root.string() + "'", &output), 1) << output;
  EXPECT_NE(output.find("x11/frostel.xml is not what the settings table makes"), std::string::npos) << output;
  EXPECT_NE(
      output.find("line " + std::to_string(line) + ": '        <option id=\"speed-fast\" _label=\"Speed: Quick\""),
      std::string::npos)
      << output;
  EXPECT_NE(output.find("Regenerate with: "), std::string::npos) << output;
  EXPECT_NE(output.find("--write"), std::string::npos) << output;
  EXPECT_EQ(output.find("frostel.6"), std::string::npos) << output;

  EXPECT_EQ(RunTexts("--write '" + root.string() + "'", &output), 0) << output;
  EXPECT_NE(output.find("wrote x11/frostel.xml"), std::string::npos) << output;
  std::string mended = xml;
  mended.insert(mended.find("An animated three-dimensional snowfall"), "Edited: ");
  EXPECT_EQ(Read(root / "x11/frostel.xml"), mended);
  EXPECT_EQ(Read(root / "packaging/frostel.6"), man);
  EXPECT_EQ(RunTexts("'" + root.string() + "'", &output), 0) << output;

  // A file whose markers are gone is refused, and left as it is.
  Write(root / "packaging/frostel.6", ".TH FROSTEL 6\n");
  EXPECT_EQ(RunTexts("--write '" + root.string() + "'", &output), 1) << output;
  EXPECT_NE(output.find("packaging/frostel.6: no 'BEGIN settings-options' line"), std::string::npos) << output;
  EXPECT_EQ(Read(root / "packaging/frostel.6"), ".TH FROSTEL 6\n");
  EXPECT_EQ(RunTexts("", &output), 2) << output;
}

}  // namespace
