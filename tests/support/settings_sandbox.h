#pragma once
// A private place for settings tests on the platform's real store: a fresh
// XDG_CONFIG_HOME for the settings file natively, and a key path of its own
// (in the test's Wine registry) on Windows. The folder goes when it does.
#include <cstdlib>
#include <string>

#include "platform/clock.h"

#ifndef _WIN32
#include <unistd.h>
#endif

class SettingsSandbox {
 public:
  // `tag` names the key: "Software\Quarlen\<tag><clock>x<n>\".
  explicit SettingsSandbox(const char* tag) {
    static int counter = 0;
    keyPath_ = std::string("Software\\Quarlen\\") + tag +
               std::to_string(static_cast<unsigned>(platform::SystemMilliseconds())) + "x" + std::to_string(++counter) +
               "\\";
#ifndef _WIN32
    char dir[] = "/tmp/frostel-settings-XXXXXX";
    if (mkdtemp(dir)) {
      configHome_ = dir;
      setenv("XDG_CONFIG_HOME", dir, 1);
    }
#endif
  }
  ~SettingsSandbox() {
#ifndef _WIN32
    if (!configHome_.empty()) {
      const std::string command = "rm -rf '" + configHome_ + "'";
      if (std::system(command.c_str()) != 0) {
        // Nothing to do about a leftover temporary folder.
      }
    }
#endif
  }
  SettingsSandbox(const SettingsSandbox&) = delete;
  SettingsSandbox& operator=(const SettingsSandbox&) = delete;

  // False natively when no temporary folder could be made.
  bool Ready() const {
#ifdef _WIN32
    return true;
#else
    return !configHome_.empty();
#endif
  }
  const char* KeyPath() const { return keyPath_.c_str(); }

 private:
  std::string keyPath_;
  std::string configHome_;
};
