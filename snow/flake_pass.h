#pragma once
// Drawing the flake groups through the device, the caller having set the
// render state of the pass (snow/snow_saver.cpp):
//   sprite group  texture 0 of quadMesh bound once; the quads built in eye
//                 space (FlakeEmitter::BuildQuads) and drawn in one call
//                 under an identity modelview;
//   mesh group    texture 0 of the flake mesh bound once; one modelview
//                 (FlakeEmitter::FlakeMatrix) and one draw per live flake.
#include <cstdint>

#include "assets/texture.h"
#include "math/mat4.h"
#include "platform/result.h"
#include "render/render_device.h"
#include "snow/flake_emitter.h"
#include "snow/lean_frame.h"
#include "snow/view_volume.h"

// Every live particle of the group, whatever it shows. Always kSuccess:
// drawing failures show as missing flakes.
// With a batch, a mesh group's flakes are drawn through it in one draw
// (MeshBatch: only for a texture that hides the lighting), where the batch
// takes the mesh.
ResultCode DrawFlakeGroup(FlakeEmitter& group, const Mat4& view, RenderDevice& device, MeshBatch* batch = nullptr);

// Flakes of one kind in one pass: drawn, and left out because they lay
// wholly outside the view volume.
struct FlakeCounts {
  std::int32_t drawn = 0;
  std::int32_t culled = 0;
};

// What the groups of one frame's flake passes share, so that a frame does no
// work that shows nothing: the view volume the flakes are tested against, and
// the texture bound last, so that a group whose texture is already bound does
// not bind it again. The state it leaves is the one that drawing every group
// with DrawFlakeGroup leaves, and so are the pixels.
class FlakePass {
 public:
  // Sprite quads are tested in eye space against `projection`, the matrix
  // they are drawn with (under an identity modelview); mesh flakes in world
  // space against projection x view.
  void SetVolume(const Mat4& projection, const Mat4& view);

  // The same pixels as DrawFlakeGroup with less work: flakes whose bounds lie
  // wholly outside the volume are neither built into quads nor drawn, a
  // sprite group draws only the quads it built (none: no draw), and the
  // texture is bound through Bind. The mesh flakes' bound is the sphere
  // around the flake's position that holds every vertex of the mesh,
  // whatever its rotation. Always kSuccess.
  ResultCode Draw(FlakeEmitter& group, const Mat4& view, RenderDevice& device);

  // `texture` bound as RenderDevice::BindTexture binds it, skipped when it is
  // the texture this pass bound last and still uploaded. `priorTexture`, when
  // set, is the texture that a frame without these savings would have left
  // bound before the pass began (the font, whose bind the frame skips while
  // the counter is hidden): it is bound first if the pass's first texture
  // might not bind, so that a group without a texture draws with the same one.
  void Bind(RenderDevice& device, Texture* texture);

  Texture* priorTexture = nullptr;
  // Set: mesh groups are drawn through it, as DrawFlakeGroup's batch.
  MeshBatch* meshBatch = nullptr;
  FlakeCounts sprites;
  FlakeCounts meshes;
  ViewVolume eyeVolume;
  ViewVolume worldVolume;

 private:
  Texture* bound_ = nullptr;
  bool bindsMade_ = false;
};
