// Settings in a text file: $XDG_CONFIG_HOME/frostel/<key>.conf (or
// ~/.config/frostel/...), one `name=value` line per value:
//
//   # comment lines and blank lines are skipped
//   000_103=2                      integer: decimal, optionally negative
//   000_004="Current Resolution"   text: double quotes; \\ \" \n \r \t \xHH
//
// Spaces around the name and the value are allowed, and so is a UTF-8
// byte-order mark before the first line. A line that does not parse is
// ignored and the other lines are still read; when a name appears twice the
// last line that parses wins. The file is read whole, up to kMaxFileBytes; a
// larger one is refused (not cut), for loading and for saving alike.
//
// A save keeps the file as the user left it: every comment, blank line and
// line it cannot parse stays where it was, and so do the values it does not
// set. A value it sets replaces the line it was read from (a line that
// already holds the value is left as written); values the file lacked are
// added at its end. The new file goes to a temporary file beside it
// (<file>.XXXXXX, locked while written), is flushed to disk, read back, and
// then renamed over the old one, so a crash leaves either the old file or
// the new one, never a mixture. A save that cannot read the file it would
// replace, or whose new file would not read back, fails and leaves the old
// file as it was. Temporary files that killed saves left behind are removed
// by the next save.
#include "platform/settings_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "platform/posix/settings_file.h"

namespace platform {
namespace {

// A settings file holds a few hundred bytes; a larger file than this is
// refused whole (it is no settings file), never read in part.
constexpr std::size_t kMaxFileBytes = 1024 * 1024;
// A temporary file of ours this much older than now belongs to no running
// save (a running save also holds a lock on it).
constexpr std::time_t kStaleTemporarySeconds = 60;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Why the last open or commit on this thread failed (empty: it did not).
thread_local std::string gLastError;

void SetError(const std::string& what, int error) {
  gLastError = what;
  if (error) {
    gLastError += ": ";
    gLastError += std::strerror(error);
  }
}
constexpr std::size_t kMaxNameLength = 64;
// Longer texts could never be taken by a setting (at most 255 characters).
constexpr std::size_t kMaxTextLength = 4096;

struct Value {
  SettingKind kind = SettingKind::Other;
  std::uint32_t number = 0;
  std::string text;  // without the NUL

  bool operator==(const Value& other) const {
    return kind == other.kind && number == other.number && text == other.text;
  }
};

std::string ConfigDirectory() {
  // The XDG base directory rules treat relative paths as invalid: fall back.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return std::string();
    base = std::string(home) + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/frostel";
}

// "Software\Quarlen\Frostel\" -> "frostel.conf": the last non-empty component,
// lower case, letters, digits, '-' and '_' only, so no key path can name a
// file outside the directory.
std::string FileNameForKey(const char* path) {
  std::string p = path ? path : "";
  while (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  const std::size_t cut = p.find_last_of("\\/");
  const std::string last = cut == std::string::npos ? p : p.substr(cut + 1);
  std::string clean;
  for (char c : last) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_') clean += static_cast<char>(std::tolower(u));
  }
  if (clean.empty()) clean = "settings";
  return clean + ".conf";
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `v` starts with '"'. The whole of `v` must be the quoted text.
bool ParseText(const std::string& v, std::string* out) {
  std::string text;
  std::size_t i = 1;
  for (; i < v.size() && v[i] != '"'; ++i) {
    char c = v[i];
    if (c == '\\') {
      if (++i >= v.size()) return false;
      switch (v[i]) {
        case '\\': c = '\\'; break;
        case '"': c = '"'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'x': {
          if (i + 2 >= v.size()) return false;
          const int high = HexDigit(v[i + 1]);
          const int low = HexDigit(v[i + 2]);
          if (high < 0 || low < 0) return false;
          c = static_cast<char>(high * 16 + low);
          i += 2;
          break;
        }
        default: return false;
      }
    }
    text += c;
    if (text.size() > kMaxTextLength) return false;
  }
  if (i != v.size() - 1) return false;  // no closing quote, or something after it
  *out = std::move(text);
  return true;
}

// A 32-bit value in decimal: -2147483648 to 4294967295, so both the signed
// and the unsigned reading of any 32 bits are accepted.
bool ParseInteger(const std::string& v, std::uint32_t* out) {
  std::size_t i = (!v.empty() && v[0] == '-') ? 1 : 0;
  if (i == v.size() || v.size() - i > 10) return false;
  long long n = 0;
  for (std::size_t j = i; j < v.size(); ++j) {
    if (v[j] < '0' || v[j] > '9') return false;
    n = n * 10 + (v[j] - '0');
  }
  if (i == 1) n = -n;
  if (n < -2147483648LL || n > 4294967295LL) return false;
  *out = static_cast<std::uint32_t>(n);
  return true;
}

bool ParseLine(const std::string& line, std::string* name, Value* value) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  *name = Trim(line.substr(0, eq));
  if (name->empty() || name->size() > kMaxNameLength) return false;
  for (char c : *name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  const std::string v = Trim(line.substr(eq + 1));
  if (!v.empty() && v[0] == '"') {
    value->kind = SettingKind::Text;
    return ParseText(v, &value->text);
  }
  value->kind = SettingKind::Integer;
  return ParseInteger(v, &value->number);
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20 || u == 0x7f) {
          static const char kHex[] = "0123456789abcdef";
          out += "\\x";
          out += kHex[u >> 4];
          out += kHex[u & 15];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string Format(const std::string& name, const Value& v) {
  return name + '=' +
         (v.kind == SettingKind::Integer ? std::to_string(static_cast<std::int32_t>(v.number)) : Quote(v.text));
}

// The lines of `data` in turn: each without its '\n'; *carriageReturn tells
// whether it ended in "\r\n" (the '\r' is not in *line).
class LineReader {
 public:
  explicit LineReader(const std::string& data) : data_(data) {}
  bool Next(std::string* line, bool* carriageReturn) {
    if (start_ >= data_.size()) return false;
    std::size_t end = data_.find('\n', start_);
    if (end == std::string::npos) end = data_.size();
    *line = data_.substr(start_, end - start_);
    start_ = end + 1;
    *carriageReturn = !line->empty() && line->back() == '\r';
    if (*carriageReturn) line->pop_back();
    return true;
  }

 private:
  const std::string& data_;
  std::size_t start_ = 0;
};

// What a line holds; false for comments, blank and damaged lines.
bool ParseValueLine(const std::string& line, std::string* name, Value* value) {
  if (line.find('\0') != std::string::npos) return false;
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed[0] == '#') return false;
  return ParseLine(line, name, value);
}

enum class ReadResult { Read, Absent, Failed };

// The whole of the file at `path` (at most kMaxFileBytes) and its mode.
// Absent only when nothing is there; anything there that cannot be read
// whole is Failed, with gLastError saying why.
ReadResult ReadWhole(const std::string& path, std::string* data, mode_t* mode) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::Absent;
    SetError("cannot read " + path, errno);
    return ReadResult::Failed;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    SetError(path + " is not a regular file", 0);
    return ReadResult::Failed;
  }
  *mode = info.st_mode & 07777;
  std::string out;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      SetError("cannot read " + path, error);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    if (out.size() > kMaxFileBytes) {
      ::close(fd);
      SetError(path + " is larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) +
                   " MiB, too large for a settings file",
               0);
      return ReadResult::Failed;
    }
  }
  ::close(fd);
  *data = std::move(out);
  return ReadResult::Read;
}

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class FileSettingsKey final : public SettingsKey {
 public:
  FileSettingsKey(std::string directory, std::string file, bool forWriting)
      : directory_(std::move(directory)),
        file_(std::move(file)),
        path_(directory_ + "/" + file_),
        writing_(forWriting) {}

  // A saving key that was not committed writes when it is closed.
  ~FileSettingsKey() override { Commit(); }

  ReadResult Load() {
    const ReadResult result = ReadWhole(path_, &data_, &mode_);
    if (result != ReadResult::Read) return result;
    exists_ = true;
    if (data_.compare(0, 3, kByteOrderMark) == 0) {
      byteOrderMark_ = true;
      data_.erase(0, 3);
    }
    LineReader lines(data_);
    std::string line;
    bool carriageReturn = false;
    for (std::size_t index = 0; lines.Next(&line, &carriageReturn); ++index) {
      std::string name;
      Value value;
      if (!ParseValueLine(line, &name, &value)) continue;
      lineOf_[name] = index;
      values_[name] = std::move(value);
    }
    // Only a save writes the lines out again.
    if (writing_) {
      loaded_ = values_;
    } else {
      data_.clear();
      data_.shrink_to_fit();
      lineOf_.clear();
    }
    return result;
  }

  bool Query(const char* name, SettingKind* kind, std::uint8_t* data, std::uint32_t* size) override {
    if (!name || !kind || !size || (!data && *size != 0)) return false;
    auto it = values_.find(name);
    if (it == values_.end()) return false;
    const Value& v = it->second;
    if (v.kind == SettingKind::Integer) {
      if (*size < 4) return false;
      std::memcpy(data, &v.number, 4);
      *size = 4;
    } else {
      const std::size_t needed = v.text.size() + 1;
      if (needed > *size) return false;
      std::memcpy(data, v.text.c_str(), needed);
      *size = static_cast<std::uint32_t>(needed);
    }
    *kind = v.kind;
    return true;
  }

  bool SetInteger(const char* name, std::uint32_t value) override {
    if (!writing_ || !ValidName(name)) return false;
    Value v;
    v.kind = SettingKind::Integer;
    v.number = value;
    values_[name] = v;
    return true;
  }

  bool SetText(const char* name, const char* text, std::uint32_t length) override {
    if (!writing_ || !ValidName(name) || (!text && length != 0)) return false;
    Value v;
    v.kind = SettingKind::Text;
    if (length) v.text.assign(text, strnlen(text, length));
    if (v.text.size() > kMaxTextLength) return false;
    values_[name] = v;
    return true;
  }

  // Writes the file once; later calls report the first outcome.
  bool Commit() override {
    if (!writing_) return true;
    if (!committed_) {
      committed_ = true;
      gLastError.clear();
      written_ = WriteAtomically();
    }
    return written_;
  }

  // For a key that is given up before any write: closing it writes nothing.
  void Abandon() { committed_ = true; }

  // Makes the directory (0700, parents too) and checks that it can be written.
  bool PrepareDirectory() {
    std::string partial;
    std::size_t start = 1;
    while (start <= directory_.size()) {
      std::size_t end = directory_.find('/', start);
      if (end == std::string::npos) end = directory_.size();
      if (end > start) {
        partial = directory_.substr(0, end);
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
          SetError("cannot make the folder " + partial, errno);
          return false;
        }
      }
      start = end + 1;
    }
    struct stat st {};
    if (::stat(directory_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetError(directory_ + " is not a folder", 0);
      return false;
    }
    if (::access(directory_.c_str(), W_OK | X_OK) != 0) {
      SetError("cannot write in the folder " + directory_, errno);
      return false;
    }
    return true;
  }

 private:
  static bool ValidName(const char* name) {
    if (!name || !name[0] || std::strlen(name) > kMaxNameLength) return false;
    for (const char* c = name; *c; ++c) {
      if (!(std::isalnum(static_cast<unsigned char>(*c)) || *c == '_')) return false;
    }
    return true;
  }

  // The file as it is to be: the lines read, each value this save changed
  // in the place it was read from, then the values the file lacked.
  std::string Content() const {
    std::map<std::size_t, const std::string*> nameAt;
    for (const auto& [name, index] : lineOf_) nameAt[index] = &name;
    std::string content;
    if (byteOrderMark_) content = kByteOrderMark;
    if (!exists_ || data_.empty()) content += "# Frostel settings. A save keeps comments and other lines.\n";
    LineReader lines(data_);
    std::string line;
    bool carriageReturn = false;
    for (std::size_t index = 0; lines.Next(&line, &carriageReturn); ++index) {
      const auto at = nameAt.find(index);
      if (at != nameAt.end()) {
        const std::string& name = *at->second;
        const Value& now = values_.at(name);
        if (!(now == loaded_.at(name))) line = Format(name, now);
      }
      content += line;
      if (carriageReturn) content += '\r';
      content += '\n';
    }
    for (const auto& [name, v] : values_) {
      if (lineOf_.find(name) == lineOf_.end()) content += Format(name, v) + '\n';
    }
    return content;
  }

  // Removes what saves that were killed left behind: regular files of ours
  // named <file>.XXXXXX (six letters or digits, as mkstemp makes them, but
  // not a lower-case word),
  // with one link, older than kStaleTemporarySeconds and not locked by a
  // save still writing. Anything else is left alone.
  void RemoveStaleTemporaries() const {
    DIR* folder = ::opendir(directory_.c_str());
    if (!folder) return;
    const int dir = ::dirfd(folder);
    const std::string prefix = file_ + ".";
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
      bool pattern = true;
      bool word = true;
      for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        pattern = pattern && std::isalnum(c) != 0;
        word = word && std::islower(c) != 0;
      }
      // Six lower-case letters read as a word ("backup", "before"): a copy
      // the user made, not a name mkstemp picked (it mixes cases and digits;
      // the odd all-lower-case one is left behind, which loses nothing).
      if (!pattern || word) continue;
      struct stat st {};
      if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
          st.st_uid != ::geteuid() || st.st_nlink != 1 || st.st_mtime > now - kStaleTemporarySeconds) {
        continue;
      }
      const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) {
        // Ours but unreadable even to us (a mode copied from an unreadable
        // file): no running save of this version has such a file this old.
        if (errno == EACCES) ::unlinkat(dir, name.c_str(), 0);
        continue;
      }
      struct stat opened {};
      struct stat again {};
      const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      if (!locked && ::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev &&
          ::fstatat(dir, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_ino == st.st_ino &&
          again.st_dev == st.st_dev) {
        ::unlinkat(dir, name.c_str(), 0);
      }
      ::close(fd);
    }
    ::closedir(folder);
  }

  // True when `path` reads back as exactly `content`, as the next load will
  // read it (with this process's rights).
  static bool ReadsBack(const std::string& path, const std::string& content) {
    std::string data;
    mode_t mode = 0;
    if (ReadWhole(path, &data, &mode) != ReadResult::Read) return false;
    if (data != content) {
      SetError("the new settings written to " + path + " read back differently", 0);
      return false;
    }
    return true;
  }

  bool WriteAtomically() {
    const std::string content = Content();
    RemoveStaleTemporaries();

    // mkstemp opens a fresh name exclusively (0600): never somebody's link.
    std::string temp = path_ + ".XXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) {
      SetError("cannot make a temporary file in " + directory_, errno);
      return false;
    }
    // Held until the rename: the next save leaves a locked file alone.
    ::flock(fd, LOCK_EX);
    auto fail = [&](const std::string& what, int error) {
      if (!what.empty()) SetError(what, error);
      ::unlink(temp.c_str());
      ::close(fd);
      return false;
    };
    // Keep the permissions of the file being replaced (a file system that
    // has none refuses; the read-back below still decides).
    if (exists_) ::fchmod(fd, mode_);
    if (!WriteAll(fd, content)) return fail("cannot write " + temp, errno);
    if (::fsync(fd) != 0) return fail("cannot flush " + temp + " to disk", errno);
    // The permissions kept may not let this user read the new file: then
    // the next load would find nothing, so the old file stays instead.
    if (!ReadsBack(temp, content)) {
      gLastError =
          "the new " + path_ + " would not be readable with the mode kept from the old one (" + gLastError + ")";
      return fail(std::string(), 0);
    }
    if (::rename(temp.c_str(), path_.c_str()) != 0) return fail("cannot replace " + path_, errno);
    ::close(fd);
    // The rename itself lasts once the directory is on disk too.
    const int dir = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

  std::string directory_;
  std::string file_;
  std::string path_;
  bool writing_;
  bool committed_ = false;
  bool written_ = false;
  bool exists_ = false;
  bool byteOrderMark_ = false;
  mode_t mode_ = 0600;
  std::string data_;                           // the file as read, without the mark
  std::map<std::string, std::size_t> lineOf_;  // the line each value was read from
  std::map<std::string, Value> loaded_;        // the values as read
  std::map<std::string, Value> values_;        // as read, then as set
};

}  // namespace

std::string LastSettingsFileError() { return gLastError; }

std::string SettingsFilePath(const char* keyPath) {
  const std::string directory = ConfigDirectory();
  if (directory.empty()) return std::string();
  return directory + "/" + FileNameForKey(keyPath);
}

std::unique_ptr<SettingsKey> OpenSettingsKey(const char* path, bool forWriting) {
  gLastError.clear();
  const std::string directory = ConfigDirectory();
  if (directory.empty()) {
    if (forWriting) gLastError = "no place for the settings: neither XDG_CONFIG_HOME nor HOME is set";
    return nullptr;
  }
  auto key = std::make_unique<FileSettingsKey>(directory, FileNameForKey(path), forWriting);
  if (forWriting) {
    // The values this save does not set are kept: a file that is there but
    // cannot be read whole is not replaced.
    if (!key->PrepareDirectory() || key->Load() == ReadResult::Failed) {
      key->Abandon();
      return nullptr;
    }
    return key;
  }
  if (key->Load() != ReadResult::Read) return nullptr;
  return key;
}

}  // namespace platform
