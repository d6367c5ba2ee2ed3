#pragma once
// The snowfall: eleven flake groups (seven of sprite flakes, four of mesh
// flakes), the meshes and mesh instances loaded for them, a per-group enable
// flag and a per-group share of its kind's total. The two count settings
// become per-group particle counts through those shares.
//
// World frame: x to the right, y away from the viewer, z up; flakes fall
// towards -z. The camera sits at (0, -50, 0) looking along +y.
#include <cstdint>

#include "assets/mesh.h"
#include "assets/serial_array.h"
#include "math/mat4.h"
#include "math/vec3.h"
#include "platform/result.h"
#include "assets/texture_cache.h"
#include "snow/flake_emitter.h"

// One row of the group table. Exactly one of texture and mesh is set.
struct FlakeGroup {
  const char* texture;  // sprite groups: the flake texture
  const char* mesh;     // mesh groups: the flake mesh
  Vec3 spawnExtent;
  Vec3 origin;
  Vec3 velocityMin;
  Vec3 velocityMax;
  Vec3 accelerationMin;
  Vec3 accelerationMax;
  std::int32_t count;
  float lifetime;  // seconds
};

constexpr std::int32_t kFlakeGroupCount = 11;
// The groups in the order Build adds them: sprites first, then meshes.
extern const FlakeGroup kFlakeGroups[kFlakeGroupCount];

// Whether a group's flakes turn, and the range their spin is drawn from
// (radians per second about x, y, z).
struct FlakeSpin {
  bool rotates;
  Vec3 min;
  Vec3 max;
};

// Every group of the table spins about the world y axis (the viewing
// direction) at up to 2 radians per second either way.
extern const FlakeSpin kFlakeSpin;

// The bases the count levels scale: the table's sprite counts add up to 650;
// its mesh counts to 54, but the mesh shares refer to 50.
constexpr std::int32_t kSpriteBaseTotal = 650;
constexpr std::int32_t kMeshBaseTotal = 50;

// A count level ("None" 0 to "A bunch" 5) applied to base total b, with
// t = b / 3: 0, b - 2t, b - t, b, b + t, b + 2t. Level 3 and any level
// outside 0..5 keep the table's counts untouched (LevelKeepsCounts).
bool LevelKeepsCounts(std::uint32_t level);
std::int32_t LevelTotal(std::int32_t base, std::uint32_t level);

// total x weight, truncated towards zero (formed in double precision).
std::int32_t ShareOfTotal(std::int32_t total, float weight);

// How far a view reaches past the classic 4:3 view on each side, in world
// units per unit of distance from the eye: across (a wider view) and up and
// down (a taller one). Nothing either way: the classic view.
struct ViewReach {
  double across = 0.0;
  double upDown = 0.0;
  bool operator==(const ViewReach& o) const { return across == o.across && upDown == o.upDown; }
};

// Fitting a scene to a view multiplies the flakes of a kind (sprites,
// meshes) by at most this; past it, as on a span of three or more wide
// screens, the groups still widen but grow sparser. Chosen from the frame
// time that llvmpipe holds at 60 frames a second (README: "Proportions").
constexpr double kMaxCountScale = 4.0;

// A group as it was added (its spawn box and count), and the factor that
// fitting multiplies its wanted count by.
struct GroupFit {
  Vec3 extent;
  std::int32_t count;
  double countScale;
  // The natural motion's slab of eye distances for the group, before a
  // view widened by narrowing its angle pushes it further away.
  float nearDepth;
  float farDepth;
  // World units beyond the view's edges its flakes need to be out of sight.
  float margin;
};

// Flakes of the natural motion are never nearer the eye than these, world
// units: a sprite's quad then covers at most 3.5 % of a 4:3 view, and a mesh
// flake this many of its radii away covers less and lies far beyond the
// near plane, whatever its tumble.
constexpr float kNaturalSpriteNearest = 60.0f;
constexpr float kNaturalMeshNearestRadii = 9.0f;

class SnowScene {
 public:
  // Owned: the meshes of the mesh groups, one instance per mesh group, and
  // the groups in the order added.
  SerialArray<Mesh*> meshes;
  SerialArray<MeshInstance*> meshInstances;
  SerialArray<FlakeEmitter*> emitters;
  // Parallel to emitters: nonzero = updated and drawn (every group is added
  // enabled); the group's share of its kind's total.
  SerialArray<std::uint8_t> enabled;
  SerialArray<float> weights;
  // The totals the sprite and mesh weights refer to.
  std::int32_t spriteTotal = 0;
  std::int32_t meshTotal = 0;
  // Parallel to emitters (FitTo).
  SerialArray<GroupFit> fits;
  // Groups added from here on fade (FlakeEmitter::fades).
  bool fades = false;
  // Groups added from here on move naturally (FlakeEmitter::natural; they
  // never fade: they come and go outside the view).
  bool natural = false;
  // With the natural motion: how much further away than on an ordinary
  // screen the flakes fall (FitNatural), and the seconds the snowfall has
  // run, which the shared wind follows.
  double depthScale = 1.0;
  double naturalSeconds = 0.0;

  SnowScene() = default;
  SnowScene(const SnowScene&) = delete;
  SnowScene& operator=(const SnowScene&) = delete;
  // Destroys the meshes, then the instances, then the emitters; the textures
  // stay with their cache.
  ~SnowScene();

  // Adds one group moving as `group` and `spin` say, wanting group.count
  // flakes. A texture name makes a sprite group whose quad texture comes from
  // `textures` (one that cannot be found leaves the group without). A mesh
  // name makes a mesh group: the mesh is loaded from the built-in resources
  // or else from a file of that name and given "sky.tex" as texture 0. A
  // mesh that cannot be loaded is reported in a "Warning" box and the group
  // is not added (kFail); kOutOfMemory leaves the scene as it was. Its weight
  // is its count over its kind's total (1 without a name or a total).
  ResultCode AddEmitter(TextureCache& textures, const FlakeGroup& group, const FlakeSpin& spin);

  // Sets the totals to the bases and adds the eleven groups of the table,
  // their textures from `textures` (the device's cache); a group that fails
  // is left out and the others are still added. kSuccess.
  ResultCode Build(TextureCache& textures);

  // New sprite total; every sprite group wants its share of it.
  void SetSpriteTotal(std::int32_t total);
  // New mesh total; every mesh group wants its share of it.
  void SetMeshTotal(std::int32_t total);

  // Fits every group to a view that reaches past the classic one: its spawn
  // box widens by `reach.across` (and grows up and down by `reach.upDown`)
  // times its farthest distance from the eye, so that flakes are born over
  // the whole width (and height) it sees there, and its count is to grow in
  // proportion to the box (to the band its flakes fall through, up and
  // down), each kind by at most kMaxCountScale, so that the flakes' density
  // stays the classic one. The next ApplyLevels or ReapplyLevels applies the
  // counts. No reach gives back the boxes the groups were added with.
  void FitTo(const ViewReach& reach);

  // Fits the natural groups to a view drawn with `projection` (a
  // perspective one): their flakes fill its width and height, their slabs
  // pushed `depthScale` times further away (with speeds, sways and wind in
  // proportion, so that on screen they look as on an ordinary screen), and
  // their counts to grow with the view (each kind by at most
  // kMaxCountScale), from a density that matches the classic snowfall's
  // flakes in view. The next ApplyLevels or ReapplyLevels applies the counts.
  void FitNatural(const Mat4& projection, double depthScale);

  // The two count settings, mesh groups first, then the fitted counts. Only
  // the wanted counts change; the next Step creates the particles.
  void ApplyLevels(std::uint32_t bigFlakeLevel, std::uint32_t smallFlakeLevel);
  // The levels applied afresh to the totals Build set and the counts the
  // groups were added with (ApplyLevels scales the counts it finds, so a
  // second call would scale the first one's result).
  void ReapplyLevels(std::uint32_t bigFlakeLevel, std::uint32_t smallFlakeLevel);

  // Update(dt) of every enabled group in order. kSuccess.
  ResultCode Step(float dt);

  std::int32_t GroupCount() const { return emitters.count; }
  bool IsEnabled(std::int32_t group) const { return group >= 0 && group < enabled.count && enabled.items[group] != 0; }

 private:
  // The steps of AddEmitter: the emitter with the group's motion (null
  // without memory), its mesh with the reflection attached (the warning shown
  // when it cannot be loaded), its weight.
  static FlakeEmitter* NewEmitter(const FlakeGroup& group, const FlakeSpin& spin);
  static ResultCode LoadFlakeMesh(TextureCache& textures, const char* name, Mesh** out);
  float WeightOf(const FlakeGroup& group) const;
  // Turns a new group to the natural motion: its slab of distances (in
  // `fit`), speeds, sway, tumble and margins.
  static void MakeNatural(FlakeEmitter& emitter, const FlakeGroup& group, GroupFit& fit);
};
