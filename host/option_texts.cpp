#include "host/option_texts.h"

#include "app/option_words.h"

namespace hostkit {
namespace {

// The help column: options left, their text from this column on.
constexpr std::size_t kUsageColumn = 27;

// `text`'s lines, each after `indent` spaces but the first, each ending in
// a newline.
std::string Indented(const std::string& text, std::size_t indent) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (start > 0) out.append(indent, ' ');
    out += text.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

// `left` with `text` from the usage column on, or on the next line where
// `left` reaches it.
std::string UsageLine(const std::string& left, const std::string& text) {
  if (left.size() >= kUsageColumn) return left + "\n" + std::string(kUsageColumn, ' ') + Indented(text, kUsageColumn);
  return left + std::string(kUsageColumn - left.size(), ' ') + Indented(text, kUsageColumn);
}

std::string Joined(const std::vector<std::string>& names, const char* between) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? between : "") + names[i];
  return out;
}

// A row's text made from its choices, range and default: the form of every
// row without a `usage` of its own, below its option.
std::string MadeUsage(const SettingRow& row) {
  std::string text = SettingChoiceWords(row);
  if (row.numberMeaning) {
    text += ",\nor " + std::to_string(row.minimum) + "-" + std::to_string(row.maximum) + " " + row.numberMeaning;
  }
  const int index = SettingChoiceIndex(row, row.defaultValue);
  // Built from the literal's address: a short literal copied whole can end
  // up as instruction operands, broken words that lintian's spelling check
  // reads in the binary.
  if (index >= 0) text += " (default " + std::string(row.choices[index].word) + ")";
  return text;
}

}  // namespace

std::string OptionUsage(const SettingRow& row) {
  if (!row.option) return std::string();
  const std::string argument = std::string(" ") + (row.argument ? row.argument : "VALUE");
  if (row.input == SettingInput::Switch) {
    const std::vector<std::string> offNames = OptionSpellings(row, true);
    return UsageLine("  -" + Joined(OptionSpellings(row), ", -"), row.usage ? row.usage : row.help) +
           (offNames.empty()
                ? std::string()
                : UsageLine("  -" + Joined(offNames, ", -"), row.offUsage ? row.offUsage : "the opposite"));
  }
  const std::vector<std::string> names = OptionSpellings(row);
  std::string text;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) text += "  -" + names[i] + argument + "\n";
  const std::string last = "  -" + names.back() + argument;
  if (!row.usage) return text + last + "\n" + std::string(kUsageColumn, ' ') + Indented(MadeUsage(row), kUsageColumn);
  return text + UsageLine(last, row.usage);
}

namespace {

// A word as the manual page writes it: every '-' escaped.
std::string ManWord(const std::string& word) {
  std::string out;
  for (char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// A row's paragraph made from its help, choices and default: the form of
// every row without a `manual` of its own.
std::string MadeManual(const SettingRow& row) {
  std::string text = std::string(row.help ? row.help : row.name) + "\n";
  for (int i = 0; i < row.choiceCount; ++i) {
    text += i == 0 ? "" : (i + 1 == row.choiceCount && row.minimum > row.maximum ? " or " : ", ");
    text += "\\fB" + ManWord(row.choices[i].word) + "\\fR";
    if (row.choices[i].value == row.defaultValue) text += " (the default)";
  }
  if (row.minimum <= row.maximum) {
    text += ", or " + std::to_string(row.minimum) + " to " + std::to_string(row.maximum) +
            (row.numberMeaning ? std::string(" ") + row.numberMeaning : std::string());
  }
  return text + ".";
}

}  // namespace

std::string OptionManual(const SettingRow& row) {
  if (!row.option) return std::string();
  if (row.input == SettingInput::Switch) {
    std::string text;
    for (const bool off : {false, true}) {
      const std::vector<std::string> names = OptionSpellings(row, off);
      if (names.empty()) continue;
      text += names.size() == 1 ? ".TP\n.B \\-" + ManWord(names[0]) + "\n" : ".TP\n.BR";
      for (std::size_t i = 0; names.size() > 1 && i < names.size(); ++i) {
        text += (i ? " \", \" \\-" : " \\-") + ManWord(names[i]);
      }
      if (names.size() > 1) text += "\n";
      const char* paragraph = off ? row.offManual : row.manual;
      text += std::string(paragraph ? paragraph : (off ? "The opposite." : row.help)) + "\n";
    }
    return text;
  }
  const std::string argument = std::string(row.argument ? row.argument : "VALUE");
  const std::vector<std::string> names = OptionSpellings(row);
  std::string text = ".TP\n.BI";
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += " \\-" + ManWord(names[i]) + " \" " + argument + (i + 1 < names.size() ? "\\fR, \"" : "\"");
  }
  return text + "\n" + (row.manual ? std::string(row.manual) : MadeManual(row)) + "\n";
}

std::string OptionXml(const SettingRow& row) {
  if (!row.option) return std::string();
  const std::string id = row.option;
  const std::string name = row.name;
  const std::string spelling = OptionSpellings(row).front();
  std::string xml = "      <select id=\"" + id + "\">\n";
  xml += "        <option id=\"" + id + "-stored\" _label=\"" + name + ": as stored\"/>\n";
  const auto option = [&](const SettingChoice& choice, const std::string& arguments) {
    xml += "        <option id=\"" + id + "-" + choice.word + "\" _label=\"" + name + ": " + choice.text +
           "\" arg-set=\"" + arguments + "\"/>\n";
  };
  const std::vector<std::string> offNames = OptionSpellings(row, true);
  const int on = SettingChoiceIndex(row, 1);
  const int off = SettingChoiceIndex(row, 0);
  if (row.input == SettingInput::Switch) {
    // Shown first: it is what the option alone asks for.
    if (on >= 0) option(row.choices[on], "-" + spelling);
    if (off >= 0 && !offNames.empty()) option(row.choices[off], "-" + offNames.front());
  } else {
    for (int c = 0; c < row.choiceCount; ++c) option(row.choices[c], "-" + spelling + " " + row.choices[c].word);
  }
  return xml + "      </select>\n";
}

std::vector<const SettingRow*> OptionRows(unsigned place) {
  std::vector<const SettingRow*> rows;
  for (ClassicSetting classic :
       {ClassicSetting::SpeedLevel, ClassicSetting::SmallFlakeLevel, ClassicSetting::BigFlakeLevel,
        ClassicSetting::BackgroundRed, ClassicSetting::ShowFrameRate}) {
    rows.push_back(&SettingRowOf(classic));
  }
  for (int i = 0; i < kExtraSettingCount; ++i) rows.push_back(&ExtraSettingRows()[i]);
  std::vector<const SettingRow*> shown;
  for (const SettingRow* row : rows) {
    if (row->option && row->ShownIn(place)) shown.push_back(row);
  }
  return shown;
}

std::vector<std::string> OptionSpellings(const SettingRow& row, bool off) {
  if (off) return SpaceSeparatedWords(row.offOption);
  std::vector<std::string> names = SpaceSeparatedWords(row.aliases);
  names.insert(row.aliasFirst ? names.end() : names.begin(), row.option);
  return names;
}

std::string SaverOptionsUsage() {
  std::string text = "Settings for this run (the stored settings otherwise; see -save):\n";
  for (const SettingRow* row : OptionRows(kShownInOptions)) text += OptionUsage(*row);
  return text +
         "  -delay MICROSECONDS      at most one frame every MICROSECONDS, 0-1000000\n"
         "                           (0: no limit); sets the frame rate limit\n"
         "\n"
         "  -save                    store the settings, with the options above, and\n"
         "                           end without drawing\n"
         "  -print-settings          print the settings in use and where they are kept\n"
         "  -help                    this text\n";
}

std::string SaverOptionsXml(bool classic) {
  std::string xml;
  for (const SettingRow* row : OptionRows(kShownInOptions)) {
    if ((row->id < kClassicSettingCount) == classic) xml += OptionXml(*row);
  }
  return xml;
}

std::string SaverOptionsManual() {
  std::string text;
  for (const SettingRow* row : OptionRows(kShownInOptions)) text += OptionManual(*row);
  return text +
         ".TP\n"
         ".BI \\-delay \" MICROSECONDS\"\n"
         "At most one frame every \\fIMICROSECONDS\\fR, as XScreenSaver's hacks take\n"
         "it, from 0 (no limit) to 1000000 (one frame a second); sets the frame rate\n"
         "limit.\n";
}

}  // namespace hostkit
