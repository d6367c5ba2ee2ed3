#include "assets/texture_cache.h"

#include <cstring>
#include <limits>
#include <new>

#include "assets/packed_asset.h"
#include "platform/memory.h"

namespace {

// The text of a 16-byte name field: up to its first zero byte, or all of it.
std::size_t NameLength(const char* field) {
  std::size_t n = 0;
  while (n < static_cast<std::size_t>(kAssetNameBytes) && field[n] != '\0') ++n;
  return n;
}

bool KeyEquals(const Texture& texture, const char* name) {
  const std::size_t keyLength = NameLength(texture.fileName);
  return std::strncmp(texture.fileName, name, keyLength) == 0 && name[keyLength] == '\0';
}

// Textures come from platform::Allocate like every asset buffer, so that
// tests can make their creation fail.
Texture* NewTexture() {
  void* block = platform::Allocate(sizeof(Texture));
  return block ? new (block) Texture() : nullptr;
}

void DeleteTexture(Texture* texture) {
  if (!texture) return;
  texture->~Texture();
  platform::Free(texture);
}

}  // namespace

TextureCache::~TextureCache() {
  for (std::int32_t i = 0; i < entries.count; ++i) DeleteTexture(entries.items[i]);
}

Texture* TextureCache::Find(const char* name) const {
  if (!name) return nullptr;
  for (std::int32_t i = 0; i < entries.count; ++i) {
    if (KeyEquals(*entries.items[i], name)) return entries.items[i];
  }
  return nullptr;
}

ResultCode TextureCache::Reserve() {
  if (entries.count < entries.capacity) return kSuccess;
  // SerialArray's own growth empties the array when it cannot allocate;
  // growing here keeps every entry when memory runs out.
  const std::int32_t step = entries.growStep > 0 ? entries.growStep : 4;
  if (entries.capacity > std::numeric_limits<std::int32_t>::max() - step) return kOutOfMemory;
  const std::int32_t grown = entries.capacity + step;
  auto** fresh = static_cast<Texture**>(platform::Allocate(static_cast<std::size_t>(grown) * sizeof(Texture*)));
  if (!fresh) return kOutOfMemory;
  if (entries.count > 0) std::memcpy(fresh, entries.items, static_cast<std::size_t>(entries.count) * sizeof(Texture*));
  platform::Free(entries.items);
  entries.items = fresh;
  entries.capacity = grown;
  return kSuccess;
}

ResultCode TextureCache::FindOrLoad(const char* name, Texture** out) {
  if (!name || !out) return kNullPointer;
  if (Texture* cached = Find(name)) {
    *out = cached;
    return kNothingToDo;
  }

  Texture* texture = NewTexture();
  if (!texture) return kOutOfMemory;
  // Each source is abandoned for the next on any failure; only the last
  // one's reason is reported.
  ResultCode result = texture->LoadBitmap(name, false);
  if (Failed(result)) result = LoadPackedFile(texture, name);
  if (Failed(result)) result = LoadPackedResource(texture, name);
  if (Failed(result)) {
    DeleteTexture(texture);
    return result;
  }
  const ResultCode room = Reserve();
  if (room != kSuccess) {
    DeleteTexture(texture);
    return room;
  }
  entries.Append(texture);
  *out = texture;
  return kSuccess;
}

ResultCode TextureCache::AttachMeshTexture(Mesh* mesh) {
  if (!mesh) return kNullPointer;
  if (mesh->GetTexture(0)) return kNothingToDo;
  const char* field = mesh->GetTextureName(0);
  char name[kAssetNameBytes + 1] = {};
  std::memcpy(name, field, NameLength(field));
  if (name[0] == '\0') return kNothingToDo;

  Texture* texture = nullptr;
  const ResultCode found = FindOrLoad(name, &texture);
  if (Failed(found)) return found;
  mesh->SetTexture(texture, 0);
  return kSuccess;
}
