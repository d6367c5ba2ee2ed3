#include "snow/flake_pass.h"

ResultCode DrawFlakeGroup(FlakeEmitter& group, const Mat4& view, RenderDevice& device) {
  if (group.meshInstance) {
    Mesh* mesh = group.meshInstance->mesh;
    device.BindTexture(mesh ? mesh->GetTexture(0) : nullptr);
    if (!mesh) return kSuccess;
    Mat4 flake;
    for (std::int32_t i = 0; i < group.count; ++i) {
      if (!(group.items[i].age >= 0.0f)) continue;
      group.FlakeMatrix(view, i, flake);
      device.LoadMatrix(&flake);
      device.DrawMesh(mesh);
    }
    return kSuccess;
  }

  device.BindTexture(group.quadMesh.GetTexture(0));
  group.BuildQuads(view);
  if (group.count > 0) {
    const Mat4 identity = IdentityMatrix();
    device.LoadMatrix(&identity);
    device.DrawMesh(&group.quadMesh);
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
    Mat4 flake;
    for (std::int32_t i = 0; i < group.count; ++i) {
      const Particle& p = group.items[i];
      if (!(p.age >= 0.0f)) continue;
      // Where FlakeMatrix puts the mesh's origin, in world space.
      const Vec3& origin = group.origin;
      const Vec3 centre{origin.x + p.position.x, origin.y + p.position.y, origin.z + p.position.z};
      if (worldVolume.SphereOutside(centre, radius)) {
        ++meshes.culled;
        continue;
      }
      group.FlakeMatrix(view, i, flake);
      device.LoadMatrix(&flake);
      device.DrawMesh(mesh);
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
