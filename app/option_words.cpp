#include "app/option_words.h"

#include <cctype>

std::string NormalisedWord(const char* text) {
  std::string out;
  for (const char* c = text; c && *c; ++c) {
    // The cast matters: tolower is undefined for negative char values other than EOF.
    out += (*c == '_' || *c == ' ') ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  }
  return out;
}

std::vector<std::string> SpaceSeparatedWords(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* c = text ? text : "";; ++c) {
    if (*c == ' ' || *c == '\0') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*c == '\0') return words;
    } else {
      word += *c;
    }
  }
}

bool ParseWholeNumber(const char* text, int maxDigits, long long* out) {
  if (!text) return false;
  const bool negative = text[0] == '-';
  const char* digits = negative ? text + 1 : text;
  if (!digits[0]) return false;
  long long n = 0;
  int count = 0;
  for (const char* c = digits; *c; ++c) {
    // Leading zeros count too: "007" fails when maxDigits is 2. Up to 18 digits, n cannot
    // overflow.
    if (*c < '0' || *c > '9' || ++count > maxDigits) return false;
    n = n * 10 + (*c - '0');
  }
  *out = negative ? -n : n;
  return true;
}
