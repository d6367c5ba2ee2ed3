// The settings table's texts: what options and panels take for a row's
// value (ParseSetting and its parts), and the words and texts they show for
// it. The rows themselves are app/settings_table.cpp's.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/option_words.h"
#include "app/settings_table.h"
#include "math/colour.h"

namespace {

// Each space-separated word of `words` in turn; true when `match` takes one.
template <typename Match>
bool AnyWord(const char* words, Match match) {
  for (const std::string& word : SpaceSeparatedWords(words)) {
    if (match(word)) return true;
  }
  return false;
}

bool ParseUnit(const std::string& text, float* out) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  const std::string number = text.substr(begin, end - begin);
  if (number.empty()) return false;
  for (char c : number) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
  }
  char* stop = nullptr;
  const double value = std::strtod(number.c_str(), &stop);
  if (*stop != '\0' || !std::isfinite(value) || value < 0.0 || value > 1.0) return false;
  *out = static_cast<float>(value);
  return true;
}

bool ParseColour(const char* text, float rgb[3]) {
  const char* hex = text[0] == '#' ? text + 1 : text;
  if (std::strlen(hex) == 6 && std::strchr(text, ',') == nullptr) {
    int bytes[3];
    for (int i = 0; i < 3; ++i) {
      const int high = HexDigitValue(hex[2 * i]);
      const int low = HexDigitValue(hex[2 * i + 1]);
      if (high < 0 || low < 0) return false;
      bytes[i] = high * 16 + low;
    }
    for (int i = 0; i < 3; ++i) rgb[i] = ByteToUnit(static_cast<std::uint32_t>(bytes[i]));
    return true;
  }
  const std::string all = text;
  const std::size_t first = all.find(',');
  const std::size_t second = first == std::string::npos ? first : all.find(',', first + 1);
  if (second == std::string::npos || all.find(',', second + 1) != std::string::npos) return false;
  float parsed[3];
  if (!ParseUnit(all.substr(0, first), &parsed[0]) ||
      !ParseUnit(all.substr(first + 1, second - first - 1), &parsed[1]) ||
      !ParseUnit(all.substr(second + 1), &parsed[2])) {
    return false;
  }
  for (int i = 0; i < 3; ++i) rgb[i] = parsed[i];
  return true;
}

}  // namespace

bool ParseSettingInteger(const SettingRow& row, const char* text, std::int32_t* value) {
  if (!text || !text[0]) return false;
  const std::string wanted = NormalisedWord(text);
  for (int i = 0; i < row.choiceCount; ++i) {
    const SettingChoice& choice = row.choices[i];
    const auto same = [&wanted](const std::string& word) { return NormalisedWord(word.c_str()) == wanted; };
    if (same(choice.word) || same(choice.text) || AnyWord(choice.synonyms, same)) {
      *value = choice.value;
      return true;
    }
  }
  long long number = 0;
  if (row.minimum > row.maximum || !ParseWholeNumber(text, 10, &number)) return false;
  if (number < row.minimum || number > row.maximum) return false;
  *value = static_cast<std::int32_t>(number);
  return true;
}

namespace {

// The byte a channel shows as in a colour word: rounded, within 0..255.
int ColourByte(float v) {
  const float clamped = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  return static_cast<int>(std::lround(clamped * 255.0f));
}

const SettingRow& ColourRow(const SettingRow& row, int channel) {
  return SettingRows()[row.id - row.channel + channel];
}

}  // namespace

const SettingRow* FindSettingOption(const char* name, bool* off) {
  if (!name || !name[0]) return nullptr;
  const auto same = [name](const std::string& word) { return word == name; };
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    if (!row.option) continue;
    if (same(row.option) || AnyWord(row.aliases, same)) {
      if (off) *off = false;
      return &row;
    }
    if (AnyWord(row.offOption, same)) {
      if (off) *off = true;
      return &row;
    }
  }
  return nullptr;
}

bool ParseSetting(const SettingRow& row, const char* text, SettingValues& values) {
  if (!text) return false;
  switch (row.input) {
    case SettingInput::List:
    case SettingInput::Switch: {
      std::int32_t value = 0;
      if (!ParseSettingInteger(row, text, &value)) return false;
      values.SetInteger(row, value);
      return true;
    }
    case SettingInput::Colour: {
      float rgb[3];
      if (row.channel != 0 || !ParseColour(text, rgb)) return false;
      for (int i = 0; i < 3; ++i) values.SetNumber(ColourRow(row, i), rgb[i]);
      return true;
    }
    case SettingInput::Text: {
      if (std::strlen(text) > 255) return false;
      SettingValue v = values.Of(row);
      v.text = text;
      values.Set(row, v);
      return true;
    }
    case SettingInput::Number: {
      char* end = nullptr;
      const double number = std::strtod(text, &end);
      if (!text[0] || *end != '\0' || !std::isfinite(number) || std::fabs(number) > 2.0e7) return false;
      values.SetNumber(row, static_cast<float>(number));
      return true;
    }
  }
  return false;
}

std::string SettingWord(const SettingRow& row, const SettingValues& values) {
  switch (row.input) {
    case SettingInput::List:
    case SettingInput::Switch: {
      const int index = SettingChoiceIndex(row, values.Integer(row));
      return index >= 0 ? row.choices[index].word : std::to_string(values.Integer(row));
    }
    case SettingInput::Colour: {
      char text[8];
      std::snprintf(text, sizeof(text), "%02x%02x%02x", ColourByte(values.Number(ColourRow(row, 0))),
                    ColourByte(values.Number(ColourRow(row, 1))), ColourByte(values.Number(ColourRow(row, 2))));
      return text;
    }
    case SettingInput::Text: return values.Of(row).text;
    case SettingInput::Number: {
      char text[32];
      std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(values.Number(row)));
      return text;
    }
  }
  return "";
}

std::string SettingIntegerText(const SettingRow& row, std::int32_t value) {
  const int index = SettingChoiceIndex(row, value);
  if (index >= 0) return row.choices[index].text;
  std::string meaning = row.numberMeaning ? row.numberMeaning : "";
  // "1 frame a second", not "1 frames a second": the first word singular.
  const std::size_t firstWord = meaning.find(' ');
  if ((value == 1 || value == -1) && firstWord != std::string::npos && firstWord > 1 && meaning[firstWord - 1] == 's') {
    meaning.erase(firstWord - 1, 1);
  }
  return meaning.empty() ? std::to_string(value) : std::to_string(value) + " " + meaning;
}

std::string SettingText(const SettingRow& row, const SettingValues& values) {
  switch (row.input) {
    case SettingInput::List:
    case SettingInput::Switch: return SettingIntegerText(row, values.Integer(row));
    case SettingInput::Colour: {
      char text[64];
      std::snprintf(text, sizeof(text), "%.2f,%.2f,%.2f", static_cast<double>(values.Number(ColourRow(row, 0))),
                    static_cast<double>(values.Number(ColourRow(row, 1))),
                    static_cast<double>(values.Number(ColourRow(row, 2))));
      return text;
    }
    case SettingInput::Text:
    case SettingInput::Number: return SettingWord(row, values);
  }
  return "";
}

std::string SettingChoiceWords(const SettingRow& row) {
  if (row.input == SettingInput::Colour) return "RRGGBB, R,G,B";
  std::string words;
  for (int i = 0; i < row.choiceCount; ++i) words += (i ? ", " : "") + std::string(row.choices[i].word);
  return words;
}

std::string SettingAcceptedWords(const SettingRow& row) {
  if (row.input == SettingInput::Colour) return "RRGGBB hex, or R,G,B from 0 to 1";
  std::string words = SettingChoiceWords(row);
  if (row.minimum <= row.maximum) words += " or " + std::to_string(row.minimum) + "-" + std::to_string(row.maximum);
  return words;
}
