/*
 * Finds a resource by a linear search of the embedded table; the first matching name wins.
 */
#include "platform/resource_store.h"

#include <cstring>
#include <strings.h>

#include "platform/posix/embedded_resources.h"

namespace platform {

// A strong definition linked into the program replaces this weak one. Without it the table is
// empty and the search ends in kFail.
__attribute__((weak)) EmbeddedResourceTable EmbeddedResources() { return {nullptr, 0}; }

ResultCode FindPackedResource(const char* name, const std::uint8_t** data, std::uint32_t* size) {
  if (!name || !data || !size) return kNullPointer;
  const EmbeddedResourceTable table = EmbeddedResources();
  for (std::size_t i = 0; i < table.count; ++i) {
    const EmbeddedResource& entry = table.entries[i];
    // ASCII-only comparison, as Windows compares resource names.
    if (strcasecmp(entry.name, name) == 0) {
      *data = entry.data;
      *size = entry.size;
      return kSuccess;
    }
  }
  return kFail;
}

}  // namespace platform
