// Settings in a text file: $XDG_CONFIG_HOME/frostel/<key>.conf (or
// ~/.config/frostel/...), one `name=value` line per value:
//
//   # comment lines and blank lines are skipped
//   000_103=2                      integer: decimal, optionally negative
//   000_004="Current Resolution"   text: double quotes; \\ \" \n \r \t \xHH
//
// Spaces around the name and the value are allowed. A line that does not
// parse is ignored and the other lines are still read; when a name appears
// twice the last line wins. A save rewrites the whole file (keeping the
// values it does not set) through a temporary file that is flushed to disk
// and then renamed over the old one, so a crash leaves either the old file or
// the new one, never a mixture.
#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/file.h"
#include "platform/posix/settings_file.h"

namespace platform {
namespace {

// A settings file holds a few hundred bytes; anything past this is not read.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxNameLength = 64;
// Longer texts could never be taken by a setting (at most 255 characters).
constexpr std::size_t kMaxTextLength = 4096;

struct Value {
  SettingKind kind = SettingKind::Other;
  std::uint32_t number = 0;
  std::string text;  // without the NUL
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
  FileSettingsKey(std::string directory, const std::string& file, bool forWriting)
      : directory_(std::move(directory)), path_(directory_ + "/" + file), writing_(forWriting) {}

  // A saving key that was not committed writes when it is closed.
  ~FileSettingsKey() override { Commit(); }

  // Reads the file; false when there is none (or it is not a regular file).
  bool Load() {
    InputFile in;
    if (!in.Open(path_.c_str())) return false;
    std::string data(kMaxFileBytes, '\0');
    data.resize(in.Read(&data[0], data.size()));
    // A file cut at the limit loses its unfinished last line rather than
    // have it read as a shorter value.
    if (data.size() == kMaxFileBytes) {
      const std::size_t lastEnd = data.find_last_of('\n');
      data.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    }
    std::size_t start = 0;
    while (start < data.size()) {
      std::size_t end = data.find('\n', start);
      if (end == std::string::npos) end = data.size();
      std::string line = data.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find('\0') != std::string::npos) continue;
      const std::string trimmed = Trim(line);
      if (trimmed.empty() || trimmed[0] == '#') continue;
      std::string name;
      Value value;
      if (ParseLine(line, &name, &value)) values_[name] = std::move(value);
    }
    return true;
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
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
      }
      start = end + 1;
    }
    struct stat st {};
    return ::stat(directory_.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(directory_.c_str(), W_OK | X_OK) == 0;
  }

 private:
  static bool ValidName(const char* name) {
    if (!name || !name[0] || std::strlen(name) > kMaxNameLength) return false;
    for (const char* c = name; *c; ++c) {
      if (!(std::isalnum(static_cast<unsigned char>(*c)) || *c == '_')) return false;
    }
    return true;
  }

  bool WriteAtomically() {
    std::string content = "# Frostel settings, rewritten whenever they are saved.\n";
    for (const auto& [name, v] : values_) {
      content += name;
      content += '=';
      content += v.kind == SettingKind::Integer ? std::to_string(static_cast<std::int32_t>(v.number)) : Quote(v.text);
      content += '\n';
    }

    // mkstemp opens a fresh name exclusively (0600): never somebody's link.
    std::string temp = path_ + ".XXXXXX";
    const int fd = ::mkstemp(&temp[0]);
    if (fd < 0) return false;
    // Keep the permissions of the file being replaced.
    struct stat old {};
    if (::stat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    bool good = WriteAll(fd, content);
    if (::fsync(fd) != 0) good = false;
    if (::close(fd) != 0) good = false;
    if (!good || ::rename(temp.c_str(), path_.c_str()) != 0) {
      ::unlink(temp.c_str());
      return false;
    }
    // The rename itself lasts once the directory is on disk too.
    const int dir = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

  std::string directory_;
  std::string path_;
  bool writing_;
  bool committed_ = false;
  bool written_ = false;
  std::map<std::string, Value> values_;
};

}  // namespace

std::string SettingsFilePath(const char* keyPath) {
  const std::string directory = ConfigDirectory();
  if (directory.empty()) return std::string();
  return directory + "/" + FileNameForKey(keyPath);
}

std::unique_ptr<SettingsKey> OpenSettingsKey(const char* path, bool forWriting) {
  const std::string directory = ConfigDirectory();
  if (directory.empty()) return nullptr;
  auto key = std::make_unique<FileSettingsKey>(directory, FileNameForKey(path), forWriting);
  if (forWriting) {
    if (!key->PrepareDirectory()) {
      key->Abandon();
      return nullptr;
    }
    key->Load();  // the values this save does not set are kept
    return key;
  }
  if (!key->Load()) return nullptr;
  return key;
}

}  // namespace platform
