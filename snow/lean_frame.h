#pragma once
// The frame drawn for less: the same picture (within a hair of rounding at
// the edges of triangles) with less work for a software rasteriser. Each
// piece is used only where the frame's gate allows it
// (SnowSaver::LeanFrames), never with the classic choices, whose frames stay
// those of the tree before:
//   depth slices   the depth buffer is cleared one frame in kDepthSlices;
//                  each frame between draws its meshes into a nearer slice
//                  of the depth range, in front of everything left there;
//   trimmed quads  sprite quads cover only the part of their texture that
//                  is not black, plus a texel around it (black adds nothing);
//   grey sprites   grey sprite textures are uploaded with one channel and
//                  drawn in Modulate (white x grey is the grey Decal gives);
//   unlit meshes   a mesh whose texture is RGB in Decal shows the texture
//                  alone: its lighting is not computed.
#include <cstdint>

#include "assets/texture.h"
#include "render/render_device.h"
#include "snow/flake_emitter.h"

constexpr int kDepthSlices = 8;

// Every pixel has blue, green and red alike (3- and 4-byte images; an empty
// one is not grey).
bool GreyImage(const Texture& texture);

// The part of a 3-byte texture that holds every texel that is not black, and
// one texel around it; along an axis where that margin does not fit inside
// the texture (a repeating texture's filter then reaches round to the other
// side) the whole side. The whole square for a 4-byte texture (Decal shows
// the colour through its clear texels) or one without pixels.
QuadTrim NonBlackTrim(const Texture& texture);

// Which slice of the depth range each frame draws into.
class DepthSlices {
 public:
  // Before a frame's drawing: loads the frame's slice into the device's depth
  // range and says whether the depth buffer is to be cleared this frame,
  // which it is on every kDepthSlices-th frame, on the first and whenever
  // the viewport in force changed size (a resized buffer holds nothing
  // known). Slice 0, the farthest, is the one drawn after a clear.
  bool NextFrame(RenderDevice& device);
  // The next frame clears.
  void Restart() { next_ = 0; }

 private:
  int next_ = 0;
  std::int32_t size_[2] = {-1, -1};
};

// A mesh group drawn with this texture in Decal shows no lighting: the
// texture is there (uploaded, or to be) and RGB.
bool DecalHidesLighting(const RenderDevice& device, const Texture* texture);

// A mesh group's flakes in one draw: each flake's vertices are taken to eye
// space here, with the sphere map's texture coordinates that OpenGL would
// generate for them (from the eye-space position and the normal under the
// flake's matrix), and drawn under an identity modelview without sphere map
// or lighting. Only for flakes whose texture hides the lighting (Decal, RGB):
// then the picture is the per-flake one within rounding. A shrinking flake
// (size below 1) keeps its reflection and shrinks about its centre, as the
// per-flake drawing does it with the projection.
class MeshBatch {
 public:
  // The mesh can be batched: triangles of a format with normals.
  static bool Takes(const Mesh& mesh);
  // Empties the batch, with room for `flakes` flakes of `mesh` (storage
  // grows only when it must: steady frames allocate nothing). False when the
  // storage cannot be had or the mesh cannot be batched.
  bool Begin(const Mesh& mesh, std::int32_t flakes);
  // One flake of the mesh Begin was given, under `flake` at `size` of its
  // size; false when the room Begin made is full or Begin failed (the flake
  // is left out).
  bool Add(const Mesh& mesh, const Mat4& flake, float size);
  // Draws what was added in one draw and leaves the modelview the identity
  // and the sphere map on again; nothing without flakes.
  void Draw(RenderDevice& device);
  std::int32_t Flakes() const { return flakes_; }

 private:
  Mesh batch_;
  std::int32_t flakes_ = 0;
};
