#pragma once
// Small text helpers the option parsers share (the settings table, frostel's
// and frostel-render's command lines, the web page's parameters).
#include <string>
#include <vector>

#include "platform/hex_digit.h"

// Lower case, with '-', '_' and ' ' all made '-': "Very Slow" and
// "very_slow" both give "very-slow".
std::string NormalisedWord(const char* text);

// The space-separated words of `text` (a row's aliases, synonyms or off
// options); none for null.
std::vector<std::string> SpaceSeparatedWords(const char* text);

// A whole decimal number of digits only, with an optional leading '-', at
// most `maxDigits` digits. False for anything else.
bool ParseWholeNumber(const char* text, int maxDigits, long long* out);
