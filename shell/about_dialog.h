#pragma once
// The About dialog (resource 103), opened modally by the configuration
// dialog's About button: the maker's name and two links drawn in blue on the
// face colour, one opening the product web page, one starting a feedback mail
// whose subject carries the saver's title.
#include <windows.h>

#include <cstddef>

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// "mailto:" + address + "?SUBJECT=" + title + " Comment", cut to fit `out`
// (at most outSize - 1 characters, blanks kept as they are).
void FeedbackMailLink(const char* address, const char* title, char* out, std::size_t outSize);

// The longest mail link the dialog opens, in characters.
constexpr std::size_t kMaxMailLinkLength = 1023;
