#include "platform/resource_store.h"

#include <windows.h>

namespace platform {

ResultCode FindPackedResource(const char* name, const std::uint8_t** data, std::uint32_t* size) {
  if (!name || !data || !size) return kNullPointer;
  HMODULE module = GetModuleHandleA(nullptr);
  if (!module) return kFail;
  // The type is the name "RT_RCDATA", not the predefined numeric RT_RCDATA.
  // FindResourceA compares names without regard to case.
  HRSRC resource = FindResourceA(module, name, kPackedResourceType);
  if (!resource) return kFail;
  HGLOBAL loaded = LoadResource(module, resource);
  if (!loaded) return kFail;
  const void* bytes = LockResource(loaded);
  if (!bytes) return kFail;
  const DWORD bytesSize = SizeofResource(module, resource);
  if (bytesSize == 0) return kFail;
  *data = static_cast<const std::uint8_t*>(bytes);
  *size = bytesSize;
  return kSuccess;
}

}  // namespace platform
