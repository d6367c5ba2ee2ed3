// A loose file in the current directory, asked for by name through the
// texture cache (bitmap, then packed file, then resource), and whatever it
// yields drawn on a small OSMesa context; the same file loaded as a packed
// mesh and drawn too. Whatever a reader accepts must draw safely: every
// upload inside its pixels, every index inside the vertices.
//
// The context (16 x 16) lives for the whole run; each input gets its own
// cache, and its texture objects are deleted afterwards.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/mesh.h"
#include "assets/packed_asset.h"
#include "assets/texture_cache.h"
#include "fuzz/asset_checks.h"
#include "render/gl.h"
#include "render/gl_device.h"
#include "render/osmesa/osmesa_context.h"

namespace {

const char kName[] = "fuzz.tex";

render::OffscreenSurface* gSurface;
GLDevice* gDevice;
Mesh* gQuad;

// What the device's checks must have ensured before OpenGL reads anything.
void CheckUploadable(const Texture& t) {
  FUZZ_CHECK(t.pixels && (t.bytesPerPixel == 3 || t.bytesPerPixel == 4) && t.width > 0 && t.height > 0);
  const std::uint64_t bytes = static_cast<std::uint64_t>(t.width) * static_cast<std::uint64_t>(t.height) *
                              static_cast<std::uint64_t>(t.bytesPerPixel);
  fuzz::CheckAddressable(t.pixels, static_cast<std::size_t>(bytes), "uploaded pixels");
}

void CheckDrawable(const Mesh& m) {
  const std::int32_t perVertex = FloatsPerVertex(m.vertexFormat);
  FUZZ_CHECK(perVertex > 0 && m.vertices.count >= 0 && m.indices.count >= 0);
  const auto vertexCount = static_cast<std::uint32_t>(m.vertices.count / perVertex);
  for (std::int32_t i = 0; i < m.indices.count; ++i) FUZZ_CHECK(m.indices.items[i] < vertexCount);
  fuzz::CheckAddressable(m.vertices.items, static_cast<std::size_t>(vertexCount) * perVertex * sizeof(float),
                         "drawn vertices");
  fuzz::CheckAddressable(m.indices.items, static_cast<std::size_t>(m.indices.count) * sizeof(std::uint32_t),
                         "drawn indices");
}

void Draw(const Mesh& mesh) {
  const ResultCode r = gDevice->DrawMesh(&mesh);
  if (r == kSuccess) CheckDrawable(mesh);
  // A mesh the reader accepted is refused only when it has no vertex layout.
  if (r == kFail) FUZZ_CHECK(mesh.vertexFormat == VertexFormat::None);
  if (r == kNothingToDo)
    FUZZ_CHECK(mesh.vertexFormat == VertexFormat::None && mesh.primitiveType == PrimitiveType::None);
}

void Forget(Texture* t) {
  if (t && t->glName) {
    const GLuint name = t->glName;
    glDeleteTextures(1, &name);
    t->glName = 0;
  }
}

void ReleaseContext() { gDevice->CreateContext(nullptr, 0); }

}  // namespace

// Mesa keeps a few blocks of its own until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Rasterise on the calling thread: no worker threads to start or wait on.
  setenv("LP_NUM_THREADS", "0", 1);
  if (chdir(fuzz::ScratchDir().c_str()) != 0) std::abort();
  gSurface = new render::OffscreenSurface;
  gDevice = new GLDevice;
  if (gSurface->Resize(16, 16) != kSuccess || gDevice->UseContextKind(&render::OSMesaKind()) != kSuccess ||
      gDevice->CreateContext(gSurface, 16) != kSuccess) {
    std::abort();
  }
  std::atexit(ReleaseContext);
  // A unit quad with texture coordinates, for drawing the textures.
  gQuad = new Mesh;
  gQuad->primitiveType = PrimitiveType::Quads;
  gQuad->vertexFormat = VertexFormat::TexPosition;
  if (gQuad->SetGeometry(4, 1) != kSuccess) std::abort();
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int v = 0; v < 4; ++v) {
    float* f = gQuad->vertices.items + 5 * v;
    f[0] = corners[v][0];
    f[1] = corners[v][1];
    f[2] = corners[v][0] - 0.5f;
    f[3] = corners[v][1] - 0.5f;
    f[4] = -2.0f;
    gQuad->indices.items[v] = static_cast<std::uint32_t>(v);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::WriteFile(kName, data, size)) std::abort();
  gDevice->Clear(true, true);
  {
    TextureCache cache;
    Texture* texture = nullptr;
    const ResultCode r = cache.FindOrLoad(kName, &texture);
    FUZZ_CHECK(r == kSuccess || fuzz::IsReadResult(r));
    if (r == kSuccess) {
      fuzz::CheckTexture(*texture);
      const bool uploadable = texture->PixelBytes() > 0;
      const ResultCode bound = gDevice->BindTexture(texture);
      FUZZ_CHECK(bound == (uploadable ? kSuccess : kFail));
      if (bound == kSuccess) {
        CheckUploadable(*texture);
        Draw(*gQuad);
      }
      // Asked again by its own key, the cache gives the same texture.
      char key[kAssetNameBytes + 1] = {};
      std::memcpy(key, texture->fileName, kAssetNameBytes);
      Texture* again = nullptr;
      if (key[0] && cache.FindOrLoad(key, &again) == kNothingToDo) FUZZ_CHECK(again == texture);
    }

    Mesh mesh;
    if (LoadPackedFile(&mesh, kName) == kSuccess) {
      fuzz::CheckMesh(mesh);
      Draw(mesh);
    }
    gDevice->Swap();
    for (std::int32_t i = 0; i < cache.entries.count; ++i) Forget(cache.entries.items[i]);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  (void)glGetError();
  return 0;
}
