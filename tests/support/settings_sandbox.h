#pragma once
// A private place for settings tests on the platform's real store: a fresh
// XDG_CONFIG_HOME for the settings file natively, and a key path of its own
// (in the test's Wine registry) on Windows. The folder goes when it does.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "tests/support/scratch_dir.h"

class SettingsSandbox {
 public:
  // `tag` names the key: "Software\Quarlen\<tag><clock>x<n>\".
  explicit SettingsSandbox(const char* tag) {
    static int counter = 0;
    keyPath_ = std::string("Software\\Quarlen\\") + tag +
               std::to_string(static_cast<unsigned>(platform::SystemMilliseconds())) + "x" + std::to_string(++counter) +
               "\\";
#ifndef _WIN32
    configHome_ = std::make_unique<ScratchDir>("frostel-settings");
    setenv("XDG_CONFIG_HOME", configHome_->Path().c_str(), 1);
#endif
  }
  SettingsSandbox(const SettingsSandbox&) = delete;
  SettingsSandbox& operator=(const SettingsSandbox&) = delete;

  // False natively when no temporary folder could be made.
  bool Ready() const {
#ifdef _WIN32
    return true;
#else
    return configHome_ != nullptr;
#endif
  }
  const char* KeyPath() const { return keyPath_.c_str(); }

 private:
  std::string keyPath_;
  std::unique_ptr<ScratchDir> configHome_;
};
