#include "host/generated_region.h"

#include <cctype>
#include <vector>

namespace hostkit {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

// True when `line` holds `word` followed by `name` as a whole word
// ("BEGIN classic-settings", not "BEGIN classic-settings-old").
bool IsMarker(const std::string& line, const std::string& word, const std::string& name) {
  const std::string marker = word + " " + name;
  for (std::size_t at = line.find(marker); at != std::string::npos; at = line.find(marker, at + 1)) {
    const std::size_t after = at + marker.size();
    const bool wordStart = at == 0 || std::isspace(static_cast<unsigned char>(line[at - 1]));
    const char next = after < line.size() ? line[after] : '\n';
    if (wordStart && (next == ':' || next == ';' || std::isspace(static_cast<unsigned char>(next)))) return true;
  }
  return false;
}

// A line for a message: without its newline, quoted.
std::string Shown(const std::vector<std::string>& lines, std::size_t i) {
  if (i >= lines.size()) return "(no line)";
  std::string line = lines[i];
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return "'" + line + "'";
}

}  // namespace

HostResult ReplaceGeneratedRegion(const std::string& file, const std::string& name, const std::string& lines,
                                  std::string* out) {
  const std::vector<std::string> all = Lines(file);
  std::size_t begin = all.size();
  std::size_t end = all.size();
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (const auto& [word, at] : {std::pair<const char*, std::size_t*>{"BEGIN", &begin}, {"END", &end}}) {
      if (!IsMarker(all[i], word, name)) continue;
      if (*at != all.size()) return HostResult::Failure(std::string("two '") + word + " " + name + "' lines");
      *at = i;
    }
  }
  if (begin == all.size()) return HostResult::Failure("no 'BEGIN " + name + "' line");
  if (end == all.size()) return HostResult::Failure("no 'END " + name + "' line");
  if (end < begin) return HostResult::Failure("'END " + name + "' comes before 'BEGIN " + name + "'");
  std::string text;
  for (std::size_t i = 0; i <= begin; ++i) text += all[i];
  text += lines;
  for (std::size_t i = end; i < all.size(); ++i) text += all[i];
  *out = text;
  return HostResult::Success();
}

std::string LineDifferences(const std::string& file, const std::string& made, int shown) {
  const std::vector<std::string> has = Lines(file);
  const std::vector<std::string> wanted = Lines(made);
  std::string text;
  int named = 0;
  int differing = 0;
  const std::size_t count = has.size() > wanted.size() ? has.size() : wanted.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i < has.size() && i < wanted.size() && has[i] == wanted[i]) continue;
    ++differing;
    if (named++ >= shown) continue;
    text +=
        "  line " + std::to_string(i + 1) + ": " + Shown(has, i) + "\n    the table makes " + Shown(wanted, i) + "\n";
  }
  if (differing > shown) text += "  (and " + std::to_string(differing - shown) + " lines more)\n";
  return text;
}

}  // namespace hostkit
