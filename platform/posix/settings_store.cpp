// Settings in a text file: $XDG_CONFIG_HOME/frostel/<key>.conf (or
// ~/.config/...), one `name=value` line per value. Integers are written as
// decimal numbers, texts in double quotes with \\, \" and \n escaped. Lines
// that do not parse are ignored; the file is replaced atomically on save.
#include "platform/settings_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace platform {
namespace {

struct Value {
  SettingKind kind = SettingKind::Other;
  std::uint32_t number = 0;
  std::string text;  // without the NUL
};

std::string ConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return std::string();
    base = std::string(home) + "/.config";
  }
  return base + "/frostel";
}

// "Software\Quarlen\Frostel\" -> "frostel.conf": the last non-empty component,
// lower case, letters, digits, '-' and '_' only.
std::string FileNameForKey(const char* path) {
  std::string p = path ? path : "";
  while (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  const std::size_t cut = p.find_last_of("\\/");
  std::string last = cut == std::string::npos ? p : p.substr(cut + 1);
  std::string clean;
  for (char c : last) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_') clean += static_cast<char>(std::tolower(u));
  }
  if (clean.empty()) clean = "settings";
  return clean + ".conf";
}

bool ParseLine(const std::string& line, std::string* name, Value* value) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  *name = line.substr(0, eq);
  for (char c : *name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  const std::string v = line.substr(eq + 1);
  if (!v.empty() && v[0] == '"') {
    std::string text;
    std::size_t i = 1;
    for (; i < v.size() && v[i] != '"'; ++i) {
      if (v[i] == '\\') {
        if (++i >= v.size()) return false;
        if (v[i] == 'n') text += '\n';
        else if (v[i] == '\\' || v[i] == '"') text += v[i];
        else return false;
      } else {
        text += v[i];
      }
    }
    if (i != v.size() - 1) return false;  // no closing quote, or text after it
    value->kind = SettingKind::Text;
    value->text = text;
    return true;
  }
  if (v.empty() || v.size() > 11) return false;
  std::size_t i = (v[0] == '-') ? 1 : 0;
  if (i == v.size()) return false;
  for (std::size_t j = i; j < v.size(); ++j) {
    if (!std::isdigit(static_cast<unsigned char>(v[j]))) return false;
  }
  const long long n = std::strtoll(v.c_str(), nullptr, 10);
  if (n < -2147483648LL || n > 4294967295LL) return false;
  value->kind = SettingKind::Integer;
  value->number = static_cast<std::uint32_t>(n);
  return true;
}

std::string Escape(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

class FileSettingsKey final : public SettingsKey {
 public:
  FileSettingsKey(std::string directory, std::string file, bool forWriting)
      : directory_(std::move(directory)), path_(directory_ + "/" + file), writing_(forWriting) {}

  ~FileSettingsKey() override { Commit(); }

  bool Load() {
    std::ifstream in(path_);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string name;
      Value value;
      if (ParseLine(line, &name, &value)) values_[name] = value;
    }
    return true;
  }

  bool Query(const char* name, SettingKind* kind, std::uint8_t* data, std::uint32_t* size) override {
    auto it = values_.find(name);
    if (it == values_.end()) return false;
    const Value& v = it->second;
    if (v.kind == SettingKind::Integer) {
      if (*size < 4) return false;
      std::memcpy(data, &v.number, 4);
      *size = 4;
    } else {
      const std::uint32_t needed = static_cast<std::uint32_t>(v.text.size() + 1);
      if (*size < needed) return false;
      std::memcpy(data, v.text.c_str(), needed);
      *size = needed;
    }
    *kind = v.kind;
    return true;
  }

  bool SetInteger(const char* name, std::uint32_t value) override {
    Value v;
    v.kind = SettingKind::Integer;
    v.number = value;
    values_[name] = v;
    return true;
  }

  bool SetText(const char* name, const char* text, std::uint32_t length) override {
    Value v;
    v.kind = SettingKind::Text;
    v.text.assign(text, strnlen(text, length));
    values_[name] = v;
    return true;
  }

  // Writes the file (once); a saving key not committed writes when destroyed.
  bool Commit() override {
    if (!writing_) return true;
    if (flushed_) return ok_;
    flushed_ = true;
    ok_ = WriteAtomically();
    return ok_;
  }

  bool PrepareDirectory() {
    std::string partial;
    std::stringstream parts(directory_);
    std::string piece;
    while (std::getline(parts, piece, '/')) {
      if (piece.empty()) continue;
      partial += "/" + piece;
      if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st{};
    return stat(directory_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

 private:
  bool WriteAtomically() {
    const std::string temp = path_ + ".tmp" + std::to_string(static_cast<long>(getpid()));
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return false;
    bool good = true;
    for (const auto& [name, v] : values_) {
      const std::string line =
          name + "=" + (v.kind == SettingKind::Integer ? std::to_string(v.number) : Escape(v.text)) + "\n";
      if (std::fputs(line.c_str(), f) < 0) good = false;
    }
    if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) good = false;
    if (std::fclose(f) != 0) good = false;
    if (!good || std::rename(temp.c_str(), path_.c_str()) != 0) {
      std::remove(temp.c_str());
      return false;
    }
    return true;
  }

  std::string directory_;
  std::string path_;
  bool writing_;
  bool flushed_ = false;
  bool ok_ = true;
  std::map<std::string, Value> values_;
};

}  // namespace

std::unique_ptr<SettingsKey> OpenSettingsKey(const char* path, bool forWriting) {
  const std::string directory = ConfigDirectory();
  if (directory.empty()) return nullptr;
  auto key = std::make_unique<FileSettingsKey>(directory, FileNameForKey(path), forWriting);
  if (forWriting) {
    if (!key->PrepareDirectory()) return nullptr;
    key->Load();  // values of other writers are kept
    return key;
  }
  if (!key->Load()) return nullptr;
  return key;
}

}  // namespace platform
