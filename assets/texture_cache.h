#pragma once
// Every texture loaded by name, in the order loaded. Nothing is removed.
//
// An entry's key is the texture's own fileName (up to its first zero byte,
// or all 16 bytes), not the name it was asked for: a bitmap asked for as
// dir\snow.bmp is keyed \snow.bmp, and a packed asset keeps the name stored
// inside it. Asking again by a name that is not a key loads another copy.
#include <cstdint>

#include "assets/mesh.h"
#include "assets/serial_array.h"
#include "assets/texture.h"
#include "platform/result.h"

class TextureCache {
 public:
  // The cached textures; grow step 4. Read only: entries are added by
  // FindOrLoad alone.
  SerialArray<Texture*> entries;

  TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  // Destroys the cached textures and frees the list. Meshes that still point
  // at them must not be drawn afterwards.
  ~TextureCache();

  // The texture keyed `name` (exact bytes, case kept): kNothingToDo. Else a
  // new texture loaded from the first source that works, with `name` as the
  // path or resource name: a Windows bitmap file, a packed file, a packed
  // resource; appended, kSuccess. On failure *out is not set and nothing is
  // added: kNullPointer without a name or out pointer, kOutOfMemory when the
  // texture or the list cannot grow, else the resource source's result.
  ResultCode FindOrLoad(const char* name, Texture** out);

  // Gives the mesh its texture 0 by texture name 0. kNothingToDo when the
  // mesh has texture 0 already or no name; kSuccess once set (found or
  // loaded); FindOrLoad's failure otherwise, the mesh left without it.
  // kNullPointer without a mesh.
  ResultCode AttachMeshTexture(Mesh* mesh);

  // The texture keyed `name`, or null.
  Texture* Find(const char* name) const;

 private:
  // Room for one more entry, or kOutOfMemory with the entries kept.
  ResultCode Reserve();
};
