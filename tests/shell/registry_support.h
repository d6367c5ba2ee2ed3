#pragma once
// Reading and writing the registry directly, to see what the settings store
// left there and to plant values it must cope with.
#include <windows.h>

#include <string>

namespace registry {

// A key path no other test uses, under Software\Quarlen\.
std::string UniquePath(const char* tag);

// Values in the key, or -1 when there is no such key.
int CountValues(HKEY root, const std::string& path);

struct Value {
  bool found = false;
  DWORD type = REG_NONE;
  std::string data;  // raw bytes
  DWORD AsDword() const;
};
Value Read(HKEY root, const std::string& path, const char* name);

void WriteRaw(HKEY root, const std::string& path, const char* name, DWORD type, const void* data, DWORD size);
void WriteDword(HKEY root, const std::string& path, const char* name, DWORD value);
void WriteText(HKEY root, const std::string& path, const char* name, const char* text);

void DeleteKey(HKEY root, const std::string& path);

}  // namespace registry
