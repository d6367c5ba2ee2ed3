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

// Every value of the key, in the order the registry lists them, as
// "name type bytes-in-hex" lines; "(no key)" when there is no such key. Two
// dumps are equal exactly when the key holds the same values.
std::string Dump(HKEY root, const std::string& path);

void WriteRaw(HKEY root, const std::string& path, const char* name, DWORD type, const void* data, DWORD size);
void WriteDword(HKEY root, const std::string& path, const char* name, DWORD value);
void WriteText(HKEY root, const std::string& path, const char* name, const char* text);

// Removes the key and everything in it; a key made read-only is made
// writable first.
void DeleteKey(HKEY root, const std::string& path);

// The key (created when missing) read-only for everyone, as HKEY_LOCAL_MACHINE
// is for a standard user: its DACL is replaced by one entry granting Everyone
// KEY_READ, with SetSecurityInfo; Wine enforces it like Windows. The owner can
// still change the DACL, which is how MakeWritable gives full access back.
bool MakeReadOnly(HKEY root, const std::string& path);
bool MakeWritable(HKEY root, const std::string& path);

}  // namespace registry
