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
  // as absent. A value that is there but does not fit the room is offered as
  // SettingKind::Other with no bytes, so that `accept` sees every value
  // that is stored and refuses it.
  virtual bool QueryAccepted(const char* name, std::uint32_t room, const Accept& accept);

  virtual bool SetInteger(const char* name, std::uint32_t value) = 0;
  // `length` counts the bytes to store, the terminating NUL included.
  virtual bool SetText(const char* name, const char* text, std::uint32_t length) = 0;

  // Says that the value `name`, already set in this save, is to stay as the
  // store holds it: this run did not change it (or the store holds a value
  // the run refused, which a newer version may have written). The save then
  // writes nothing for it anywhere, removes no copy of it, and a store with
  // nothing else to write is left as it was, byte for byte.
  virtual void MarkUnchanged(const char* name) = 0;

  // Ends a save: makes the writes durable. True when every write was kept
  // (a save with nothing to write is kept); false leaves the store as it was.
  virtual bool Commit() = 0;
};

inline bool SettingsKey::QueryAccepted(const char* name, std::uint32_t room, const Accept& accept) {
  std::vector<std::uint8_t> data(room ? room : 1);
  SettingKind kind = SettingKind::Other;
  std::uint32_t size = room;
  return Query(name, &kind, data.data(), &size) && accept(kind, data.data(), size);
}

// Opens the key at `path` (such as "Software\Quarlen\Frostel\") for reading,
// or for writing (the store itself is created at Commit, and only when there
// is something to write). Null when that is impossible.
std::unique_ptr<SettingsKey> OpenSettingsKey(const char* path, bool forWriting);

}  // namespace platform
