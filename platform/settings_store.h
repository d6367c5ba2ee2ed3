#pragma once
// Where the saver keeps its settings: one key of named values. Windows: the
// registry; elsewhere: a text file. A key is opened for one load or one save
// and closed again (destroyed) at its end.
#include <cstdint>
#include <memory>

namespace platform {

enum class SettingKind {
  Integer,  // 32-bit number (REG_DWORD)
  Text,     // characters with their terminating NUL (REG_SZ)
  Other,    // anything else: never taken as a setting
};

class SettingsKey {
 public:
  virtual ~SettingsKey() = default;

  // Reads the value `name` into `data` (room for *size bytes). True when it
  // was read; then *kind and *size tell what it was. False when it is missing
  // or larger than the room given.
  virtual bool Query(const char* name, SettingKind* kind, std::uint8_t* data, std::uint32_t* size) = 0;

  virtual bool SetInteger(const char* name, std::uint32_t value) = 0;
  // `length` counts the bytes to store, the terminating NUL included.
  virtual bool SetText(const char* name, const char* text, std::uint32_t length) = 0;

  // Ends a save: makes the writes durable. True when every write was kept.
  virtual bool Commit() = 0;
};

// Opens the key at `path` (such as "Software\Quarlen\Frostel\") for reading,
// or creates it for writing. Null when that is impossible.
std::unique_ptr<SettingsKey> OpenSettingsKey(const char* path, bool forWriting);

}  // namespace platform
