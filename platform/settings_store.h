#pragma once
// Where the saver keeps its settings: one key of named values. Windows: the
// registry; elsewhere: a text file. A key is opened for one load or one save
// and closed again (destroyed) at its end.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

  // Whether a value read for a setting can be taken; false refuses it.
  using Accept = std::function<bool(SettingKind kind, const std::uint8_t* data, std::uint32_t size)>;
  // Reads `name` (at most `room` bytes) and offers it to `accept`. True when
  // a value was taken. A store with more than one place for a value (the
  // registry: the user's key, then the machine-wide one) offers the next
  // place's value when one is refused or unreadable: a refused value counts
  // as absent.
  virtual bool QueryAccepted(const char* name, std::uint32_t room, const Accept& accept);

  virtual bool SetInteger(const char* name, std::uint32_t value) = 0;
  // `length` counts the bytes to store, the terminating NUL included.
  virtual bool SetText(const char* name, const char* text, std::uint32_t length) = 0;

  // Says that the value `name`, already set in this save, is what this run
  // loaded: nothing changed it. A store that keeps a user's own values apart
  // from the machine-wide ones (the registry, when the machine-wide key cannot
  // be written) writes only changed values to the user's place, so that the
  // user keeps following the machine-wide values never chosen. A store with
  // one place writes every value all the same.
  virtual void MarkUnchanged(const char* name) { (void)name; }

  // Ends a save: makes the writes durable. True when every write was kept.
  virtual bool Commit() = 0;
};

inline bool SettingsKey::QueryAccepted(const char* name, std::uint32_t room, const Accept& accept) {
  std::vector<std::uint8_t> data(room ? room : 1);
  SettingKind kind = SettingKind::Other;
  std::uint32_t size = room;
  return Query(name, &kind, data.data(), &size) && accept(kind, data.data(), size);
}

// Opens the key at `path` (such as "Software\Quarlen\Frostel\") for reading,
// or creates it for writing. Null when that is impossible.
std::unique_ptr<SettingsKey> OpenSettingsKey(const char* path, bool forWriting);

}  // namespace platform
