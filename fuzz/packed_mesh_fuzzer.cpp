// A packed container (8-byte header, zlib stream or plain image) unpacked
// into a mesh, as the snow scene loads its flake meshes.
#include <cstdint>

#include "assets/mesh.h"
#include "assets/packed_asset.h"
#include "fuzz/asset_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Mesh mesh;
  FUZZ_CHECK(sentinel::Make(mesh));
  const ResultCode r = UnpackAsset(&mesh, data, static_cast<std::uint32_t>(size));
  FUZZ_CHECK(fuzz::IsReadResult(r));
  if (r != kSuccess) {
    FUZZ_CHECK(sentinel::Is(mesh));
    return 0;
  }
  fuzz::CheckMesh(mesh);
  fuzz::CheckMeshRoundTrip(mesh);
  return 0;
}
