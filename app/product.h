#pragma once
// The product's public addresses, in one place.

// Opened by the configuration dialog's Help button and the About dialog.
constexpr const char* kProductWebPage = "https://quarlen.example/frostel/";
// Where the About dialog's feedback link sends mail.
constexpr const char* kFeedbackMailAddress = "frostel@quarlen.example";
