// frostel-texts: the parts of frostel.xml and the manual page that the
// settings table makes (host/option_texts.h), checked or written anew.
//
//   frostel-texts SOURCE_DIR          exit 0 when every part is as the
//                                     table makes it, 1 naming the lines
//                                     that differ
//   frostel-texts --write SOURCE_DIR  writes the parts that differ
//
// The tests run the check; after changing a row, run it with --write.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "host/generated_region.h"
#include "host/option_texts.h"

namespace {

struct Part {
  const char* file;    // in the source tree
  const char* region;  // the marker lines' name
  std::string (*make)();
};

std::string ClassicSelects() { return hostkit::SaverOptionsXml(true); }
std::string AddedSelects() { return hostkit::SaverOptionsXml(false); }

const Part kParts[] = {
    {"x11/frostel.xml", "classic-settings", ClassicSelects},
    {"x11/frostel.xml", "added-settings", AddedSelects},
    {"packaging/frostel.6", "settings-options", hostkit::SaverOptionsManual},
};

// Larger than any of the files is no file of ours.
constexpr std::streamoff kLargestFile = 1 << 20;

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kLargestFile) return false;
  in.seekg(0);
  std::ostringstream content;
  content << in.rdbuf();
  *text = content.str();
  return !in.bad();
}

// Under a temporary name beside it, then renamed over it: a failed write
// leaves the file as it was.
bool WriteFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".frostel-texts";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

int Usage(FILE* to, int status) {
  std::fputs(
      "Usage: frostel-texts [--write] SOURCE_DIR\n"
      "Checks that the parts of x11/frostel.xml and packaging/frostel.6 between their\n"
      "BEGIN and END lines are what the settings table makes; --write writes them.\n",
      to);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  bool write = false;
  const char* source = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--write") == 0) {
      write = true;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      return Usage(stdout, 0);
    } else if (!source && argv[i][0] != '-') {
      source = argv[i];
    } else {
      return Usage(stderr, 2);
    }
  }
  if (!source) return Usage(stderr, 2);

  int status = 0;
  for (std::size_t p = 0; p < sizeof(kParts) / sizeof(kParts[0]);) {
    const std::string name = kParts[p].file;
    const std::string path = std::string(source) + "/" + name;
    std::string file;
    if (!ReadFile(path, &file)) {
      std::fprintf(stderr, "frostel-texts: cannot read %s\n", path.c_str());
      return 1;
    }
    // Every part of this file.
    std::string made = file;
    for (; p < sizeof(kParts) / sizeof(kParts[0]) && name == kParts[p].file; ++p) {
      std::string replaced;
      const hostkit::HostResult result =
          hostkit::ReplaceGeneratedRegion(made, kParts[p].region, kParts[p].make(), &replaced);
      if (!result.ok) {
        std::fprintf(stderr, "frostel-texts: %s: %s\n", name.c_str(), result.message.c_str());
        return 1;
      }
      made = replaced;
    }
    if (made == file) continue;
    if (write) {
      if (!WriteFile(path, made)) {
        std::fprintf(stderr, "frostel-texts: cannot write %s\n", path.c_str());
        return 1;
      }
      std::printf("frostel-texts: wrote %s\n", name.c_str());
      continue;
    }
    std::fprintf(stderr, "frostel-texts: %s is not what the settings table makes:\n%s", name.c_str(),
                 hostkit::LineDifferences(file, made).c_str());
    status = 1;
  }
  if (status != 0) {
    std::fprintf(stderr, "Regenerate with: %s --write %s\n", argv[0], source);
  }
  return status;
}
