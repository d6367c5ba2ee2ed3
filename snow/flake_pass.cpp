#include "snow/flake_pass.h"

namespace {

// How much of a live mesh flake shows: all of it, or for a fading group its
// FadeFactor (0: not drawn).
float MeshFlakeSize(const FlakeEmitter& group, const Particle& p) {
  return group.fades ? FadeFactor(p.age, group.lifetime) : 1.0f;
}

// One mesh flake drawn under `flake` at `size` (above 0, at most 1) of its
// size, shrunk about its centre. The shrinking goes into the projection, not
// the modelview: OpenGL 1.1 scales the eye-space normals with the modelview
// and does not make them unit length again, which would turn the sphere-
// mapped reflection of a growing flake; this way it keeps the reflection of
// its full size.
void DrawMeshFlake(RenderDevice& device, const Mesh* mesh, const Mat4& flake, float size) {
  device.LoadMatrix(&flake);
  if (size >= 1.0f) {
    device.DrawMesh(mesh);
    return;
  }
  const Mat4 projection = device.Projection();
  // The flake's centre in eye space: its matrix's last column (w is 1).
  const float cx = flake.m[12], cy = flake.m[13], cz = flake.m[14];
  Mat4 scale = IdentityMatrix();
  scale.m[0] = scale.m[5] = scale.m[10] = size;
  Mat4 shrunk = projection;
  shrunk.Translate(cx, cy, cz);
  shrunk.MultiplyBy(scale);
  shrunk.Translate(-cx, -cy, -cz);
  device.SetProjection(shrunk);
  device.DrawMesh(mesh);
  device.SetProjection(projection);
}

// A mesh group's flakes go one by one to the device, or into a batch drawn
// once when the group is done.
class MeshFlakes {
 public:
  MeshFlakes(RenderDevice& device, const Mesh& mesh, MeshBatch* batch, std::int32_t flakes)
      : device_(device), mesh_(mesh), batch_(batch && batch->Begin(mesh, flakes) ? batch : nullptr) {}
  ~MeshFlakes() {
    if (batch_) batch_->Draw(device_);
  }
  MeshFlakes(const MeshFlakes&) = delete;
  MeshFlakes& operator=(const MeshFlakes&) = delete;

  void Add(const Mat4& flake, float size) {
    if (batch_) {
      batch_->Add(mesh_, flake, size);
    } else {
      DrawMeshFlake(device_, &mesh_, flake, size);
    }
  }

 private:
  RenderDevice& device_;
  const Mesh& mesh_;
  MeshBatch* batch_;
};

}  // namespace

ResultCode DrawFlakeGroup(FlakeEmitter& group, const Mat4& view, RenderDevice& device, MeshBatch* batch) {
  if (group.meshInstance) {
    Mesh* mesh = group.meshInstance->mesh;
    device.BindTexture(mesh ? mesh->GetTexture(0) : nullptr);
    if (!mesh) return kSuccess;
    MeshFlakes flakes(device, *mesh, batch, group.count);
    Mat4 flake;
    for (std::int32_t i = 0; i < group.count; ++i) {
      if (!(group.items[i].age >= 0.0f)) continue;
      const float size = MeshFlakeSize(group, group.items[i]);
      if (!(size > 0.0f)) continue;
      group.FlakeMatrix(view, i, flake);
      flakes.Add(flake, size);
    }
    return kSuccess;
  }

  device.BindTexture(group.quadMesh.GetTexture(0));
  const std::int32_t built = group.BuildQuads(view);
  if (group.count > 0) {
    const Mat4 identity = IdentityMatrix();
    device.LoadMatrix(&identity);
    // Fading flakes that have gone leave older quads behind the built ones.
    if (group.fades) {
      device.DrawMeshPart(&group.quadMesh, kQuadIndexCount * built);
    } else {
      device.DrawMesh(&group.quadMesh);
    }
  }
  return kSuccess;
}

void FlakePass::SetVolume(const Mat4& projection, const Mat4& view) {
  eyeVolume.Set(projection, IdentityMatrix());
  worldVolume.Set(projection, view);
}

ResultCode FlakePass::Draw(FlakeEmitter& group, const Mat4& view, RenderDevice& device) {
  if (group.meshInstance) {
    Mesh* mesh = group.meshInstance->mesh;
    Bind(device, mesh ? mesh->GetTexture(0) : nullptr);
    if (!mesh) return kSuccess;
    const float radius = group.MeshRadius();
    MeshFlakes flakes(device, *mesh, meshBatch, group.count);
    Mat4 flake;
    for (std::int32_t i = 0; i < group.count; ++i) {
      const Particle& p = group.items[i];
      if (!(p.age >= 0.0f)) continue;
      const float size = MeshFlakeSize(group, p);
      if (!(size > 0.0f)) continue;
      // Where FlakeMatrix puts the mesh's origin, in world space.
      const Vec3& origin = group.origin;
      const Vec3 centre{origin.x + p.position.x, origin.y + p.position.y, origin.z + p.position.z};
      if (worldVolume.SphereOutside(centre, radius)) {
        ++meshes.culled;
        continue;
      }
      group.FlakeMatrix(view, i, flake);
      flakes.Add(flake, size);
      ++meshes.drawn;
    }
    return kSuccess;
  }

  Bind(device, group.quadMesh.GetTexture(0));
  const std::int32_t built = group.BuildQuads(view, eyeVolume, sprites.culled);
  // The quads after the ones built may hold older positions: draw only the
  // built ones. The whole mesh would add only the unit squares at depth 0
  // that a rebuild leaves, which lie before the near plane and show nothing.
  if (built > 0) {
    const Mat4 identity = IdentityMatrix();
    device.LoadMatrix(&identity);
    device.DrawMeshPart(&group.quadMesh, kQuadIndexCount * built);
    sprites.drawn += built;
  }
  return kSuccess;
}

void FlakePass::Bind(RenderDevice& device, Texture* texture) {
  // Bound already and nothing to upload: binding it again changes nothing.
  const bool ready = texture && device.TextureReady(*texture);
  if (ready && texture == bound_) return;
  if (!bindsMade_ && !ready && priorTexture) device.BindTexture(priorTexture);
  bindsMade_ = true;
  const ResultCode bound = device.BindTexture(texture);
  // Without a texture nothing changed. Another failure leaves unknown what
  // is bound (an upload may have deleted the old texture): the next bind is
  // made in full.
  if (bound == kSuccess) {
    bound_ = texture;
  } else if (texture) {
    bound_ = nullptr;
  }
}
