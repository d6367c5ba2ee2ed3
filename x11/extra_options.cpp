/*
 * Parses the command-line options of the table's added rows and writes their help and XML from
 * those same rows. ParseExtraOption handles one option per call and answers NotOurs before
 * touching argv or the outputs, so the caller can try the name elsewhere. -delay is no row of its
 * own: it is converted to a rate and stored in the FrameRateLimit slot, where it and that row's
 * option replace each other, the last one parsed holding.
 */
#include "x11/extra_options.h"

#include <cmath>

namespace x11 {
namespace {

// Words of a row's choices for the help text: "display, 30, 60, 120,
// unlimited".
std::string ChoiceWords(const ExtraSettingRow& row) {
  std::string words;
  for (int i = 0; i < row.choiceCount; ++i) words += (i ? ", " : "") + std::string(row.choices[i].word);
  return words;
}

// Takes decimal digits only: a sign, space, fraction or empty text is refused, and *out is then
// left alone.
bool ParseMicroseconds(const char* text, unsigned long long* out) {
  if (!text || !text[0]) return false;
  unsigned long long n = 0;
  int digits = 0;
  for (const char* c = text; *c; ++c) {
    // At most twelve digits, leading zeros included, keep n below 10^12, so the multiplication
    // cannot overflow.
    if (*c < '0' || *c > '9' || ++digits > 12) return false;
    n = n * 10 + static_cast<unsigned>(*c - '0');
  }
  *out = n;
  return true;
}

}  // namespace

std::int32_t FrameRateLimitForDelay(unsigned long long microseconds) {
  // Zero is answered before the division below.
  if (microseconds == 0) return kFrameRateUnlimited;
  // Rounded to whole frames a second: 16667 microseconds gives 59.999, so 60.
  const double rate = std::round(1.0e6 / static_cast<double>(microseconds));
  // Reached for delays above two seconds, which round to 0; ParseExtraOption refuses those
  // beforehand.
  if (rate < 1.0) return 1;
  // Short delays end here: 500 microseconds would be 2000 a second and becomes 1000.
  if (rate > 1000.0) return 1000;
  return static_cast<std::int32_t>(rate);
}

ExtraOptionResult ParseExtraOption(const std::string& name, const std::optional<std::string>& value, int argc,
                                   const char* const* argv, int* next,
                                   std::optional<std::int32_t> (&values)[kExtraSettingCount], std::string* error) {
  const ExtraSettingRow* rows = ExtraSettingRows();
  int found = -1;
  for (int i = 0; i < kExtraSettingCount; ++i) {
    if (name == rows[i].option) found = i;
  }
  const bool delay = name == "delay";
  if (found < 0 && !delay) return ExtraOptionResult::NotOurs;

  // An empty value after '=' still counts as given and goes to the parser, not to argv.
  std::optional<std::string> given = value;
  if (!given) {
    // *next is the last argument used. With argc 3 and *next 1, the value is argv[2] and *next
    // becomes 2; it stays moved even if the value is then refused. The value may itself begin with
    // a dash.
    if (*next + 1 >= argc || !argv[*next + 1]) {
      *error = "option '-" + name + "' needs a value";
      return ExtraOptionResult::Failed;
    }
    given = argv[++*next];
  }
  if (delay) {
    unsigned long long microseconds = 0;
    // Above a second would be fewer frames than the limit's slowest, one a
    // second.
    if (!ParseMicroseconds(given->c_str(), &microseconds) || microseconds > kLongestDelayMicroseconds) {
      *error = "no delay: '" + *given + "' (0-" + std::to_string(kLongestDelayMicroseconds) +
               " microseconds between frames, 0 for no limit)";
      return ExtraOptionResult::Failed;
    }
    // -delay 20000 stores 50 here, as if the frame-rate option had been given.
    values[static_cast<int>(ExtraSetting::FrameRateLimit)] = FrameRateLimitForDelay(microseconds);
    return ExtraOptionResult::Taken;
  }
  // found is a real index here: only -delay passes the first check without a row, and it has
  // returned.
  const ExtraSettingRow& row = rows[found];
  std::int32_t parsed = 0;
  if (!ParseSettingInteger(row, given->c_str(), &parsed)) {
    *error = "no " + std::string(row.name) + ": '" + *given + "' (" + ChoiceWords(row) +
             (row.numberMeaning ? " or " + std::to_string(row.minimum) + "-" + std::to_string(row.maximum) : "") + ")";
    return ExtraOptionResult::Failed;
  }
  values[found] = parsed;
  return ExtraOptionResult::Taken;
}

std::string ExtraOptionsUsage() {
  std::string text;
  const ExtraSettingRow* rows = ExtraSettingRows();
  for (int i = 0; i < kExtraSettingCount; ++i) {
    const ExtraSettingRow& row = rows[i];
    text += "  -" + std::string(row.option) + " VALUE\n";
    // The indent lines the words up with the text column of the -delay entry below.
    text += "                           " + ChoiceWords(row);
    if (row.numberMeaning) {
      text += ",\n                           or " + std::to_string(row.minimum) + "-" + std::to_string(row.maximum) +
              " " + row.numberMeaning;
    }
    // The default is printed as a choice's word, so a row's default value needs a matching choice.
    text += " (default " + std::string(row.choices[SettingChoiceIndex(row, row.defaultValue)].word) + ")\n";
  }
  // The upper limit is written out in this text, so it must change together with
  // kLongestDelayMicroseconds.
  text +=
      "  -delay MICROSECONDS      at most one frame every MICROSECONDS, 0-1000000\n"
      "                           (0: no limit); sets the frame rate limit\n";
  return text;
}

std::string ExtraOptionsXml() {
  std::string xml;
  const ExtraSettingRow* rows = ExtraSettingRows();
  for (int i = 0; i < kExtraSettingCount; ++i) {
    const ExtraSettingRow& row = rows[i];
    const std::string id = row.option;
    xml += "      <select id=\"" + id + "\">\n";
    // Has no arg-set, so choosing it adds nothing to the command line and the settings file's
    // value holds.
    xml += "        <option id=\"" + id + "-stored\" _label=\"" + row.name + ": as stored\"/>\n";
    for (int c = 0; c < row.choiceCount; ++c) {
      const SettingChoice& choice = row.choices[c];
      // The row's option prefixes each id, keeping ids distinct where two rows share a choice
      // word.
      xml += "        <option id=\"" + id + "-" + choice.word + "\" _label=\"" + row.name + ": " + choice.text +
             "\" arg-set=\"-" + id + " " + choice.word + "\"/>\n";
    }
    xml += "      </select>\n";
  }
  return xml;
}

}  // namespace x11
