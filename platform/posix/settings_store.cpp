// Settings in a text file: $XDG_CONFIG_HOME/frostel/<key>.conf (or
// ~/.config/frostel/...), one `name=value` line per value:
//
//   # comment lines and blank lines are skipped
//   000_103=2                      integer: decimal, optionally negative
//   000_004="Current Resolution"   text: double quotes; \\ \" \n \r \t \xHH
//
// Spaces around the name and the value are allowed, and so is a UTF-8
// byte-order mark before the first line. Lines end in "\n", "\r\n" or a lone
// "\r", each kept as it was. A line that does not parse is ignored, with a
// warning that names it (SettingsFileWarnings), and the other lines are
// still read; when a name appears twice the last line that parses wins. The file is read whole, up to kMaxFileBytes; a
// larger one is refused (not cut), for loading and for saving alike.
//
// A save keeps the file as the user left it: every comment, blank line and
// line it cannot parse stays where it was, and so do the values it does not
// set or that are marked unchanged. A value it sets replaces the line it was
// read from (a line that already holds the value is left as written), or,
// for a name that only a line that did not parse gave, that line; values
// the file lacked are added at its end, with the file's own line end. A save that would change nothing
// writes nothing. The new file goes to a temporary file beside it,
// .<file>.frostel-save-XXXXXX (a name nobody else gives a file, locked while
// written), is flushed to disk, read back, and then renamed over the old one,
// so a crash leaves either the old file or the new one, never a mixture. A
// symbolic link is written through: the temporary file goes beside the
// link's target and replaces the target, and the link stays. A file with
// more than one hard link is refused, not split from its other names. Only
// the folders below an existing XDG_CONFIG_HOME or HOME are made, never
// those variables' folders or their parents. A save that
// cannot read the file it would replace, or whose new file would not read
// back, fails and leaves the old file as it was. Temporary files of that
// one pattern that killed saves left behind are removed by the next save
// that writes.
#include "platform/settings_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/hex_digit.h"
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
// Between ".<file>." and mkstemp's six letters and digits: a temporary
// file's name says whose it is, so the cleanup never takes a user's file.
constexpr char kTemporaryMarker[] = "frostel-save-";

// Why the last open or commit on this thread failed (empty: it did not).
thread_local std::string gLastError;
// The lines the last open on this thread could not read.
thread_local std::vector<std::string> gWarnings;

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

// `path` with each run of '/' made one and none at the end ("/" becomes "").
std::string CleanPath(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

// The folder of the settings files; empty when there is none, and then
// *why says so. *base (when given): the folder that must exist before a
// save makes any below it, and the variable that names it.
std::string ConfigDirectory(std::string* why, std::string* base = nullptr, const char** variable = nullptr) {
  // The XDG base directory rules treat relative paths as invalid: fall back.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {
    if (base) *base = CleanPath(xdg);
    if (variable) *variable = "XDG_CONFIG_HOME";
    return CleanPath(xdg) + "/frostel";
  }
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') {
    if (base) *base = CleanPath(home);
    if (variable) *variable = "HOME";
    return CleanPath(home) + "/.config/frostel";
  }
  if (why) {
    const bool xdgRelative = xdg && xdg[0];
    const bool homeRelative = home && home[0];
    std::string problems;
    if (xdgRelative) problems += std::string("XDG_CONFIG_HOME (") + xdg + ")";
    if (homeRelative) problems += std::string(xdgRelative ? " and " : "") + "HOME (" + home + ")";
    if (!xdgRelative && !homeRelative) {
      *why = "neither XDG_CONFIG_HOME nor HOME is set";
    } else if (xdgRelative && homeRelative) {
      *why = problems + " are relative paths, not absolute ones";
    } else {
      *why = problems + " is a relative path, not an absolute one, and " +
             (xdgRelative ? "HOME is not set" : "XDG_CONFIG_HOME is not set");
    }
  }
  return std::string();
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
          const int high = HexDigitValue(v[i + 1]);
          const int low = HexDigitValue(v[i + 2]);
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

// The lines of `data` in turn: each without its end, which goes to *end
// ("\n", "\r\n", "\r", or "" for a last line without one).
class LineReader {
 public:
  explicit LineReader(const std::string& data) : data_(data) {}
  bool Next(std::string* line, std::string* end) {
    if (start_ >= data_.size()) return false;
    std::size_t stop = data_.find_first_of("\r\n", start_);
    if (stop == std::string::npos) stop = data_.size();
    *line = data_.substr(start_, stop - start_);
    std::size_t endLength = 0;
    if (stop < data_.size()) endLength = data_.compare(stop, 2, "\r\n") == 0 ? 2 : 1;
    *end = data_.substr(stop, endLength);
    start_ = stop + endLength;
    return true;
  }

 private:
  const std::string& data_;
  std::size_t start_ = 0;
};

bool IsCommentOrBlank(const std::string& line) {
  const std::string trimmed = Trim(line);
  return trimmed.empty() || trimmed[0] == '#';
}

// What a line holds; false for comments, blank and damaged lines.
bool ParseValueLine(const std::string& line, std::string* name, Value* value) {
  if (line.find('\0') != std::string::npos) return false;
  if (IsCommentOrBlank(line)) return false;
  return ParseLine(line, name, value);
}

// The name a damaged line gives before its '=', when it is one a value
// could have; empty otherwise.
std::string NameOfDamagedLine(const std::string& line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return std::string();
  const std::string name = Trim(line.substr(0, eq));
  if (name.empty() || name.size() > kMaxNameLength) return std::string();
  for (char c : name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return std::string();
  }
  return name;
}

// A line for a message: control bytes as \xHH, at most 80 bytes of it.
std::string Shown(const std::string& line) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < line.size() && i < 80; ++i) {
    const unsigned char u = static_cast<unsigned char>(line[i]);
    if (u < 0x20 || u == 0x7f) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += line[i];
    }
  }
  if (line.size() > 80) out += "...";
  return out;
}

enum class ReadResult { Read, Absent, Failed };

// What the symbolic link at `path` says, for messages.
std::string LinkText(const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
  if (n < 0) return "?";
  return std::string(buffer, static_cast<std::size_t>(n));
}

// Why a path that cannot be opened is a symbolic link that leads nowhere or
// in a circle; empty when it is no such link.
std::string BrokenLink(const std::string& path, int error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::string();
  if (error == ELOOP) return path + " is a symbolic link that leads back to itself (a loop of links)";
  if (error == ENOENT) return path + " is a symbolic link to " + LinkText(path) + ", which does not exist";
  return std::string();
}

// The file a save replaces: `path` itself, or the file its symbolic link
// (or chain of links) leads to. False, with gLastError saying why, for a link
// that leads nowhere or in a circle.
bool SaveTarget(const std::string& path, std::string* target) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    *target = path;
    return true;
  }
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) {
    *target = resolved;
    return true;
  }
  const int error = errno;
  const std::string broken = BrokenLink(path, error);
  if (!broken.empty()) {
    SetError(broken, 0);
  } else {
    SetError("cannot follow the symbolic link " + path, error);
  }
  return false;
}

// The whole of the file at `path` (at most kMaxFileBytes) and its mode.
// Absent only when nothing is there; anything there that cannot be read
// whole is Failed, with gLastError saying why.
ReadResult ReadWhole(const std::string& path, std::string* data, mode_t* mode) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    const std::string broken = BrokenLink(path, error);
    if (!broken.empty()) {
      SetError(broken, 0);
      return ReadResult::Failed;
    }
    if (error == ENOENT) return ReadResult::Absent;
    SetError("cannot read " + path, error);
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

// "UTF-16" or "UTF-32" for text that starts with the byte-order mark of
// one; null for anything else.
const char* WideEncoding(const std::string& data) {
  if (data.compare(0, 4, std::string("\xFF\xFE\0\0", 4)) == 0 ||
      data.compare(0, 4, std::string("\0\0\xFE\xFF", 4)) == 0)
    return "UTF-32";
  if (data.compare(0, 2, "\xFF\xFE") == 0 || data.compare(0, 2, "\xFE\xFF") == 0) return "UTF-16";
  return nullptr;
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

// "/a/b/c" -> "/a/b" and "c".
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const std::size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) {
    *folder = ".";
    *name = path;
    return;
  }
  *folder = cut == 0 ? "/" : path.substr(0, cut);
  *name = path.substr(cut + 1);
}

class FileSettingsKey final : public SettingsKey {
 public:
  FileSettingsKey(std::string directory, std::string file, bool forWriting, std::string base = std::string(),
                  const char* baseVariable = "")
      : directory_(std::move(directory)),
        path_(directory_ + "/" + file),
        target_(path_),
        base_(std::move(base)),
        baseVariable_(baseVariable),
        writing_(forWriting) {}

  // A saving key that was not committed writes when it is closed.
  ~FileSettingsKey() override { Commit(); }

  // A save follows a symbolic link to the file it replaces. A file of
  // several hard links cannot be replaced without splitting them (the other
  // names would keep the old values), so it is refused.
  bool FindTarget() {
    if (!SaveTarget(path_, &target_)) return false;
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
      SetError(target_ + " has " + std::to_string(st.st_nlink) +
                   " hard links; a save would part it from the other names (make them symbolic links to it)",
               0);
      return false;
    }
    return true;
  }

  ReadResult Load() {
    const ReadResult result = ReadWhole(target_, &data_, &mode_);
    if (result != ReadResult::Read) return result;
    if (const char* wide = WideEncoding(data_)) {
      SetError(target_ + " is " + wide + " text; a settings file is UTF-8 (or plain ASCII) text", 0);
      data_.clear();
      return ReadResult::Failed;
    }
    exists_ = true;
    if (data_.compare(0, 3, kByteOrderMark) == 0) {
      byteOrderMark_ = true;
      data_.erase(0, 3);
    }
    LineReader lines(data_);
    std::string line;
    std::string end;
    for (std::size_t index = 0; lines.Next(&line, &end); ++index) {
      if (index == 0) lineEnd_ = end.empty() ? "\n" : end;
      std::string name;
      Value value;
      if (!ParseValueLine(line, &name, &value)) {
        if (IsCommentOrBlank(line) && line.find('\0') == std::string::npos) continue;
        gWarnings.push_back(target_ + " line " + std::to_string(index + 1) + ": \"" + Shown(line) +
                            "\" is no setting (name=number or name=\"text\"), so it is ignored");
        const std::string named = NameOfDamagedLine(line);
        if (!named.empty()) damagedLineOf_[named] = index;
        continue;
      }
      lineOf_[name] = index;
      values_[name] = std::move(value);
    }
    // Only a save writes the lines out again.
    if (writing_) {
      loaded_ = values_;
      for (const auto& [name, index] : lineOf_) damagedLineOf_.erase(name);
    } else {
      data_.clear();
      data_.shrink_to_fit();
      lineOf_.clear();
      damagedLineOf_.clear();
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

  bool QueryAccepted(const char* name, std::uint32_t room, const Accept& accept) override {
    if (!name || values_.find(name) == values_.end()) return false;
    std::vector<std::uint8_t> data(room ? room : 1);
    SettingKind kind = SettingKind::Other;
    std::uint32_t size = room;
    if (!Query(name, &kind, data.data(), &size)) return accept(SettingKind::Other, data.data(), 0);
    return accept(kind, data.data(), size);
  }

  bool SetInteger(const char* name, std::uint32_t value) override {
    if (!writing_ || !ValidName(name)) return false;
    Value v;
    v.kind = SettingKind::Integer;
    v.number = value;
    values_[name] = v;
    unchanged_.erase(name);
    return true;
  }

  bool SetText(const char* name, const char* text, std::uint32_t length) override {
    if (!writing_ || !ValidName(name) || (!text && length != 0)) return false;
    Value v;
    v.kind = SettingKind::Text;
    if (length) v.text.assign(text, strnlen(text, length));
    if (v.text.size() > kMaxTextLength) return false;
    values_[name] = v;
    unchanged_.erase(name);
    return true;
  }

  void MarkUnchanged(const char* name) override {
    if (writing_ && name && values_.find(name) != values_.end()) unchanged_.insert(name);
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

 private:
  static bool ValidName(const char* name) {
    if (!name || !name[0] || std::strlen(name) > kMaxNameLength) return false;
    for (const char* c = name; *c; ++c) {
      if (!(std::isalnum(static_cast<unsigned char>(*c)) || *c == '_')) return false;
    }
    return true;
  }

  // Makes the folder (0700, with those between it and base_) and checks
  // that it can be written. base_ itself must be there: a HOME that does
  // not exist (a service account's /nonexistent) is not made, nor its
  // parents; nor is any folder outside base_ (a link's target's).
  bool PrepareFolder(const std::string& folder) const {
    const bool below = !base_.empty() && folder.size() > base_.size() && folder.compare(0, base_.size(), base_) == 0 &&
                       folder[base_.size()] == '/';
    struct stat baseInfo {};
    if (below && (::stat(base_.c_str(), &baseInfo) != 0 || !S_ISDIR(baseInfo.st_mode))) {
      SetError(std::string(baseVariable_) + " (" + base_ + ") is not an existing folder, so the settings folder " +
                   folder + " is not made",
               0);
      return false;
    }
    std::string partial;
    std::size_t start = below ? base_.size() + 1 : folder.size() + 1;
    while (start <= folder.size()) {
      std::size_t end = folder.find('/', start);
      if (end == std::string::npos) end = folder.size();
      if (end > start) {
        partial = folder.substr(0, end);
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
          SetError("cannot make the folder " + partial, errno);
          return false;
        }
      }
      start = end + 1;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetError(folder + " is not a folder", 0);
      return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
      SetError("cannot write in the folder " + folder, errno);
      return false;
    }
    return true;
  }

  // The file as it is to be: the lines read, each value this save changed
  // in the place it was read from, then the values the file lacked.
  // *changes: how many lines differ from the file as read.
  std::string Content(int* changes) const {
    *changes = 0;
    std::map<std::size_t, const std::string*> nameAt;
    for (const auto& [name, index] : lineOf_) nameAt[index] = &name;
    // A value set that only a damaged line named takes that line's place.
    std::map<std::size_t, const std::string*> damagedAt;
    for (const auto& [name, index] : damagedLineOf_) {
      if (values_.count(name) != 0 && unchanged_.count(name) == 0) damagedAt[index] = &name;
    }
    std::string content;
    if (byteOrderMark_) content = kByteOrderMark;
    if (!exists_ || data_.empty()) content += "# Frostel settings. A save keeps comments and other lines." + lineEnd_;
    LineReader lines(data_);
    std::string line;
    std::string end;
    for (std::size_t index = 0; lines.Next(&line, &end); ++index) {
      const auto at = nameAt.find(index);
      const auto damaged = damagedAt.find(index);
      if (at != nameAt.end()) {
        const std::string& name = *at->second;
        const Value& now = values_.at(name);
        if (!(now == loaded_.at(name)) && unchanged_.count(name) == 0) {
          line = Format(name, now);
          ++*changes;
        }
      } else if (damaged != damagedAt.end()) {
        line = Format(*damaged->second, values_.at(*damaged->second));
        ++*changes;
      }
      content += line;
      content += end.empty() ? lineEnd_ : end;
    }
    for (const auto& [name, v] : values_) {
      if (lineOf_.count(name) != 0 || unchanged_.count(name) != 0) continue;
      const auto damaged = damagedLineOf_.find(name);
      if (damaged != damagedLineOf_.end() && damagedAt.count(damaged->second) != 0) continue;
      content += Format(name, v) + lineEnd_;
      ++*changes;
    }
    return content;
  }

  // Removes what saves that were killed left behind: regular files of ours
  // named .<file>.frostel-save-XXXXXX (six letters or digits, as mkstemp
  // makes them) beside `file`, with one link, older than
  // kStaleTemporarySeconds and not locked by a save still writing. Anything
  // else is left alone.
  static void RemoveStaleTemporaries(const std::string& folder, const std::string& file) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    const int dir = ::dirfd(listing);
    const std::string prefix = "." + file + "." + kTemporaryMarker;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
      bool pattern = true;
      for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        pattern = pattern && std::isalnum(static_cast<unsigned char>(name[i])) != 0;
      }
      if (!pattern) continue;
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
    ::closedir(listing);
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
    int changes = 0;
    const std::string content = Content(&changes);
    if (changes == 0) return true;
    if (content.size() > kMaxFileBytes) {
      SetError("these settings would make " + target_ + " larger than " +
                   std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB, too large for a settings file",
               0);
      return false;
    }
    std::string folder;
    std::string file;
    SplitPath(target_, &folder, &file);
    // The settings folder is made when there is none (a link's target's
    // folder is there already).
    if (!PrepareFolder(folder)) return false;
    RemoveStaleTemporaries(folder, file);

    // mkstemp opens a fresh name exclusively (0600): never somebody's link.
    std::string temp = folder + "/." + file + "." + kTemporaryMarker + "XXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) {
      SetError("cannot make a temporary file in " + folder, errno);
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
          "the new " + target_ + " would not be readable with the mode kept from the old one (" + gLastError + ")";
      return fail(std::string(), 0);
    }
    if (::rename(temp.c_str(), target_.c_str()) != 0) return fail("cannot replace " + target_, errno);
    ::close(fd);
    // The rename itself lasts once the folder is on disk too.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

  std::string directory_;
  std::string path_;    // the settings file's name
  std::string target_;  // what a save replaces: path_, or the file its link leads to
  std::string base_;    // the existing folder that the settings folder is made in
  const char* baseVariable_;
  bool writing_;
  bool committed_ = false;
  bool written_ = false;
  bool exists_ = false;
  bool byteOrderMark_ = false;
  mode_t mode_ = 0600;
  std::string data_;                           // the file as read, without the mark
  std::map<std::string, std::size_t> lineOf_;  // the line each value was read from
  // The last damaged line that named a value no good line gave.
  std::map<std::string, std::size_t> damagedLineOf_;
  std::string lineEnd_ = "\n";           // the file's first line's, for the lines a save adds
  std::map<std::string, Value> loaded_;  // the values as read
  std::map<std::string, Value> values_;  // as read, then as set
  std::set<std::string> unchanged_;      // set, but to stay as read
};

}  // namespace

std::string LastSettingsFileError() { return gLastError; }

std::vector<std::string> SettingsFileWarnings() { return gWarnings; }

std::string SettingsFilePath(const char* keyPath) {
  const std::string directory = ConfigDirectory(nullptr);
  if (directory.empty()) return std::string();
  return directory + "/" + FileNameForKey(keyPath);
}

std::string NoSettingsFileReason() {
  std::string why;
  ConfigDirectory(&why);
  return why;
}

std::unique_ptr<SettingsKey> OpenSettingsKey(const char* path, bool forWriting) {
  gLastError.clear();
  gWarnings.clear();
  std::string why;
  std::string base;
  const char* variable = "";
  const std::string directory = ConfigDirectory(&why, &base, &variable);
  if (directory.empty()) {
    // Unset variables are a quiet start with the defaults; a relative path
    // given is worth a word.
    if (forWriting) {
      gLastError = "no place for the settings: " + why;
    } else if (why.find("relative") != std::string::npos) {
      gLastError = "no settings file: " + why;
    }
    return nullptr;
  }
  auto key = std::make_unique<FileSettingsKey>(directory, FileNameForKey(path), forWriting, base, variable);
  if (forWriting) {
    // The values this save does not set are kept: a file that is there but
    // cannot be read whole is not replaced.
    if (!key->FindTarget() || key->Load() == ReadResult::Failed) {
      key->Abandon();
      return nullptr;
    }
    return key;
  }
  if (key->Load() != ReadResult::Read) return nullptr;
  return key;
}

}  // namespace platform
