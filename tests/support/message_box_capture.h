#pragma once
// While one of these lives, message boxes are recorded instead of shown;
// the record starts and ends empty.
#include <vector>

#include "platform/message_box.h"

class MessageBoxCapture {
 public:
  MessageBoxCapture() {
    platform::testing::ClearCapturedMessageBoxes();
    platform::testing::CaptureMessageBoxes(true);
  }
  ~MessageBoxCapture() {
    platform::testing::CaptureMessageBoxes(false);
    platform::testing::ClearCapturedMessageBoxes();
  }
  MessageBoxCapture(const MessageBoxCapture&) = delete;
  MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

  std::vector<platform::testing::ShownMessage> Shown() const { return platform::testing::CapturedMessageBoxes(); }
};
