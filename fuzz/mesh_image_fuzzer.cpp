// The mesh image ('U', version, codes, names, three array images) read
// directly, as a packed container with its compressed byte 0 hands it over.
#include <cstdint>

#include "assets/mesh.h"
#include "fuzz/asset_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Mesh mesh;
  FUZZ_CHECK(sentinel::Make(mesh));
  std::int32_t consumed = 0;
  const ResultCode r =
      mesh.Serialize(false, const_cast<std::uint8_t*>(data), static_cast<std::uint32_t>(size), &consumed, false);
  FUZZ_CHECK(fuzz::IsReadResult(r));
  if (r == kFail) FUZZ_CHECK(sentinel::Is(mesh) && consumed == 0);
  if (r != kSuccess) return 0;
  FUZZ_CHECK(consumed >= static_cast<std::int32_t>(kMeshHeaderBytes) && static_cast<std::size_t>(consumed) <= size);
  std::int32_t measured = 0;
  mesh.Serialize(true, nullptr, 0, &measured, true);
  FUZZ_CHECK(measured == consumed);
  fuzz::CheckMesh(mesh);
  fuzz::CheckMeshRoundTrip(mesh);

  Mesh other;
  FUZZ_CHECK(other.AssignFrom(mesh) == kSuccess);
  fuzz::CheckMesh(other);
  return 0;
}
