#pragma once
// One group of identical snowflakes: particles spawned at random inside a box
// around the group's origin, falling under their own velocity and
// acceleration, spinning, and spawned anew when their lifetime runs out.
//
// Two kinds, told apart by `meshInstance`:
//   sprite emitter (no meshInstance): every flake is a square that faces the
//     viewer; all squares live in `quadMesh`, are computed on the processor in
//     eye space and drawn with one call;
//   mesh emitter: every flake is the shared mesh, drawn with its own matrix.
//
// Simulation (Update, Spawn) and quad building (BuildQuads) only; the groups
// are drawn by snow/flake_pass.h. All random numbers come from the calling
// thread's generator (math/random.h), and the order of the draws is part of
// the behaviour: a spawn makes 9 draws, 15 when the emitter rotates, and a
// particle created by Update takes one more for its waiting delay.
#include <cstdint>

#include "assets/mesh.h"
#include "assets/serial_array.h"
#include "math/mat4.h"
#include "math/vec3.h"
#include "snow/natural_motion.h"
#include "snow/view_volume.h"

// 19 floats; the particle storage keeps them as 76-byte items.
struct Particle {
  Vec3 position;      // offset from the emitter's origin, world units
  Vec3 velocity;      // world units per second
  Vec3 acceleration;  // world units per second squared
  Vec3 rotation;      // radians about x, y, z; shown only by mesh flakes
  Vec3 spin;          // radians per second added to rotation
  float reserved[3];  // never set or read
  // Seconds since the last spawn. Negative while a new particle waits for its
  // first appearance; above `lifetime` once it has finished.
  float age;
};

static_assert(sizeof(Particle) == 76, "Particle must be 19 floats");

// Floats of one sprite quad in quadMesh: four vertices of (s, t, x, y, z).
constexpr std::int32_t kQuadFloats = 20;

// Flakes that fade come and go over this many seconds at each end of their
// life.
constexpr float kFadeSeconds = 0.5f;

// How much of a fading flake shows `age` seconds into a life of `lifetime`:
// from 0 at birth up to 1 after kFadeSeconds, back down to 0 at the end of
// its life, linearly; 0 before and after its life.
float FadeFactor(float age, float lifetime);

// The part of a sprite's texture its quads cover, in texture coordinates:
// s0..s1 across, t0..t1 up; the whole square by default.
struct QuadTrim {
  float s0 = 0.0f;
  float t0 = 0.0f;
  float s1 = 1.0f;
  float t1 = 1.0f;
};

// The particle array is the emitter itself: `count` particles in `items`.
class FlakeEmitter final : public SerialArray<Particle> {
 public:
  // One textured quad per particle, shaped by ShapeQuads (sprite emitters
  // only); owned.
  Mesh quadMesh;
  // Set for mesh emitters; the scene owns the instance and its mesh.
  MeshInstance* meshInstance = nullptr;
  Vec3 origin{0.0f, 0.0f, 0.0f};
  // Half-size of the spawn box around the origin.
  Vec3 spawnExtent{1.0f, 1.0f, 1.0f};
  Vec3 velocityMin{-1.0f, -1.0f, -1.0f};
  Vec3 velocityMax{1.0f, 1.0f, 1.0f};
  Vec3 accelerationMin{-0.1f, -0.1f, -0.1f};
  Vec3 accelerationMax{0.1f, 0.1f, 0.1f};
  Vec3 rotationMin{0.0f, 0.0f, 0.0f};
  Vec3 rotationMax{0.0f, 0.0f, 0.0f};
  Vec3 spinMin{0.0f, 0.0f, 0.0f};
  Vec3 spinMax{0.0f, 0.0f, 0.0f};
  // Particles to hold; the next Update applies it (a negative value as 0).
  std::int32_t wantedCount = 10;
  // Seconds; a particle older than this is spawned anew.
  float lifetime = 1.0f;
  // Half the side of a sprite quad, eye-space units.
  float halfSize = 5.0f;
  bool respawns = true;
  bool accelerates = true;
  // Particles draw a rotation and spin, turn while they live, and mesh
  // flakes are drawn rotated.
  bool rotates = false;
  // Flakes come and go softly (FadeFactor): a sprite's quad carries its
  // colour (quadMesh of TexColorPosition vertices, white with the factor as
  // alpha, which the additive pass multiplies the texture by), a mesh flake
  // is drawn at the factor of its size. Nothing else changes: no motion, no
  // timing, no random draw. The next Update reshapes the quads when it
  // changes.
  bool fades = false;
  // The natural motion (snow/natural_motion.h) instead of the classic one:
  // Update places and moves the particles as `fall` says, with `wind`, and
  // draws no classic spawn; rotates makes mesh flakes tumble. The spawn box,
  // velocities, accelerations, lifetime and respawns are not used.
  bool natural = false;
  NaturalFall fall;
  Vec3 wind{0.0f, 0.0f, 0.0f};

  FlakeEmitter() = default;

  // Applies wantedCount, then advances every particle by dt seconds:
  //   age < 0                waiting: only ages;
  //   0 <= age <= lifetime   alive: ages, moves (with the velocity from before
  //                          this step's acceleration), accelerates, turns;
  //   age > lifetime         finished: spawned anew (age 0), not moved.
  // A change of count keeps the first particles, spawns the new ones with a
  // waiting delay in [-lifetime, 0) and, for sprites, rebuilds quadMesh. If
  // the storage cannot be had the emitter holds no particles and wantedCount
  // drops to 0, so that the failed allocation is not retried every frame.
  void Update(float dt);

  // A fresh random state for particle `index`, age 0. `reserved` is kept.
  void Spawn(std::int32_t index);

  // Sprites: writes the eye-space corners of every particle with age >= 0
  // (fading: with a FadeFactor above 0, and its colour), in particle order,
  // into quadMesh's quads from quad 0 on, and returns how many it wrote.
  // `view` is the world-to-eye matrix; the texture coordinates and the quads
  // after the last one written are left alone.
  std::int32_t BuildQuads(const Mat4& view);
  // The same, leaving out the particles whose quads lie wholly outside
  // `eyeVolume` (counted in `culled`).
  std::int32_t BuildQuads(const Mat4& view, const ViewVolume& eyeVolume, std::int32_t& culled);

  // Sprites: from here on the quads cover only `trim` of the texture (and
  // of the flake's square, at the same place): the texture coordinates of
  // the quads held are rewritten at once, the corners by the next
  // BuildQuads. The whole square gives the quads of an untrimmed emitter,
  // to the bit.
  void TrimQuads(const QuadTrim& trim);
  const QuadTrim& Trim() const { return trim_; }

  // Mesh flakes: the model-view matrix of particle `index`, view x
  // T(origin) x T(position), then the rotations about x, y, z when rotating.
  void FlakeMatrix(const Mat4& view, std::int32_t index, Mat4& out) const;

  // Radius of the sphere about the mesh's origin that holds all its whole
  // vertices; infinite for a mesh without a drawable format. Kept for the
  // mesh's current vertex array.
  float MeshRadius();

 private:
  // The vertex array MeshRadius measured last, and what it found.
  const float* radiusVertices_ = nullptr;
  std::int32_t radiusFloats_ = -1;
  std::int32_t radiusFormat_ = -1;
  float radius_ = 0.0f;
  QuadTrim trim_;

  std::int32_t BuildQuadsIn(const Mat4& view, const ViewVolume* eyeVolume, std::int32_t& culled);
  // Shapes quadMesh for n quads of the unit square at depth 0 (white and
  // opaque when fading); false when its storage cannot be had.
  bool RebuildQuads(std::int32_t n);
  // Writes the trim's texture coordinates into the first n quads.
  void WriteTexCoords(std::int32_t n);
  VertexFormat QuadFormat() const { return fades ? VertexFormat::TexColorPosition : VertexFormat::TexPosition; }
};
