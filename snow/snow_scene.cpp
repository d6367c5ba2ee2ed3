#include "snow/snow_scene.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "assets/packed_asset.h"
#include "platform/message_box.h"

const FlakeGroup kFlakeGroups[kFlakeGroupCount] = {
    // texture, mesh, spawnExtent, origin, velocity min / max, acceleration min / max, count, lifetime
    {"snowflake1.tex",
     nullptr,
     {500, 200, 0},
     {0, 800, 400},
     {-5, -5, -10},
     {5, 5, -8},
     {-1, -1, -10},
     {1, 1, -8},
     100,
     12},
    {"snowflake2.tex",
     nullptr,
     {400, 200, 0},
     {0, 600, 250},
     {-5, -5, -8},
     {5, 5, -6},
     {-1, -1, -8},
     {1, 1, -6},
     200,
     11},
    {"snowflake3.tex",
     nullptr,
     {200, 200, 0},
     {0, 400, 200},
     {-5, -5, -8},
     {5, 5, -6},
     {-1, -1, -8},
     {1, 1, -6},
     50,
     10},
    {"snowflake6.tex",
     nullptr,
     {200, 200, 0},
     {0, 300, 150},
     {-5, -5, -8},
     {5, 5, -6},
     {-1, -1, -8},
     {1, 1, -6},
     100,
     9},
    {"snowflake5.tex",
     nullptr,
     {200, 400, 0},
     {0, 500, 200},
     {-5, -5, -8},
     {5, 5, -6},
     {-1, -1, -8},
     {1, 1, -6},
     75,
     9},
    {"snowflake4.tex",
     nullptr,
     {200, 400, 0},
     {0, 500, 200},
     {-5, -5, -8},
     {5, 5, -6},
     {-1, -1, -8},
     {1, 1, -6},
     75,
     9},
    {"sf10.tex", nullptr, {200, 400, 0}, {0, 500, 200}, {-5, -5, -8}, {5, 5, -6}, {-1, -1, -8}, {1, 1, -6}, 50, 9},
    {nullptr,
     "snowflake9.msh",
     {125, 100, 0},
     {0, 200, 125},
     {-5, -5, -7},
     {5, 5, -5},
     {-1, -1, -7},
     {1, 1, -5},
     30,
     9},
    {nullptr, "sf10.msh", {100, 100, 0}, {0, 100, 100}, {-5, -5, -6}, {5, 5, -5}, {-1, -1, -6}, {1, 1, -5}, 8, 8},
    {nullptr, "sf14.msh", {150, 100, 0}, {0, 350, 200}, {-5, -5, -8}, {5, 5, -7}, {-1, -1, -8}, {1, 1, -7}, 4, 10},
    {nullptr, "sf15.msh", {100, 150, 0}, {0, 125, 125}, {-5, -5, -6}, {5, 5, -5}, {-1, -1, -6}, {1, 1, -5}, 12, 8},
};

const FlakeSpin kFlakeSpin{true, {0.0f, -2.0f, 0.0f}, {0.0f, 2.0f, 0.0f}};

namespace {

// The reflection every mesh flake carries, whatever its file names.
constexpr const char kMeshReflectionTexture[] = "sky.tex";

// Appends and tells whether the element went in (Append fails quietly when
// the array cannot grow).
template <typename T>
bool Push(SerialArray<T>& list, const T& element) {
  const std::int32_t before = list.count;
  list.Append(element);
  return list.count == before + 1;
}

// Only shortens the list; the object a popped pointer refers to is not deleted here, so the caller
// still has to do that.
template <typename T>
void Pop(SerialArray<T>& list) {
  if (list.count > 0) --list.count;
}

}  // namespace

bool LevelKeepsCounts(std::uint32_t level) { return level == 3 || level > 5; }

// The thirds are whole numbers and the remainder stays with the base: 650 gives t = 216 and so
// 218, 434, 866 and 1082 for levels 1, 2, 4 and 5.
std::int32_t LevelTotal(std::int32_t base, std::uint32_t level) {
  const std::int32_t third = base / 3;
  switch (level) {
    case 0: return 0;
    case 1: return base - 2 * third;
    case 2: return base - third;
    case 4: return base + third;
    case 5: return base + 2 * third;
    default: return base;
  }
}

std::int32_t ShareOfTotal(std::int32_t total, float weight) {
  // Double keeps products just below a whole number there: 50 x 0.16f is about 7.9999998, which
  // float arithmetic would round up to 8 before the cast.
  return static_cast<std::int32_t>(static_cast<double>(total) * static_cast<double>(weight));
}

namespace {

// The eye sits at world y = -50: a group at depth y is y + 50 from it.
constexpr double kEyeY = -50.0;

// The classic 4:3 view's reach at unit distance: tan 25 degrees up and down,
// 1.33 times that across.
constexpr double kClassicHalfTanY = 0.46630765815499858;
constexpr double kClassicHalfTanX = kClassicHalfTanY * 1.33;

// The natural fall: speeds in world units a second (near flakes cross the
// screen faster by parallax alone), the wind's strongest drift.
constexpr float kNaturalSpeedMin = 28.0f;
constexpr float kNaturalSpeedMax = 46.0f;
constexpr double kNaturalWind = 6.0;
// The longest time step the margins beyond the view's edges allow for,
// seconds of the fall (a slow frame at the highest speed).
constexpr float kNaturalLongestStep = 0.2f;

// Natural flakes per classic flake of each kind, so that as many flakes of
// each kind are in view as in the classic snowfall. In a 4:3 view 551 of
// the 650 classic sprites and 36.5 of the 54 mesh flakes are
// (frostel-render --census, 3 seeds x 10 s), against 624 and 45.7 natural
// ones per classic count (the others in the margins beyond the edges, where
// they enter and leave). Then 13 % more sprites and 20 % more meshes: a
// 16:9 view holds 1.53 times the classic 4:3 view's flakes (its groups widen
// with the view's farthest distance), against 1.33 times the view's area,
// and the margins that allow for a slow frame leave more flakes out of view;
// that keeps both views within 10 % of the classic snowfall.
constexpr double kNaturalSpriteShare = 1.13 * 551.0 / 624.0;
constexpr double kNaturalMeshShare = 1.2 * 36.5 / 45.7;
// A mesh flake is kept this many world units from the eye at least, and its
// margins no wider, whatever radius a damaged mesh gives.
constexpr float kNaturalLargestRadius = 100.0f;

// How far a group's flakes fall in a lifetime on average (at least 1).
double MeanFall(const FlakeEmitter& e) {
  const double t = e.lifetime;
  const double speed = -0.5 * (static_cast<double>(e.velocityMin.z) + e.velocityMax.z);
  const double pull = -0.5 * (static_cast<double>(e.accelerationMin.z) + e.accelerationMax.z);
  const double fall = speed * t + (e.accelerates ? 0.5 * pull * t * t : 0.0);
  return fall > 1.0 ? fall : 1.0;
}

}  // namespace

SnowScene::~SnowScene() {
  // The lists hold bare pointers, so the objects have to be deleted while their list still has
  // them.
  for (std::int32_t i = 0; i < meshes.count; ++i) delete meshes.items[i];
  meshes.Release();
  for (std::int32_t i = 0; i < meshInstances.count; ++i) delete meshInstances.items[i];
  meshInstances.Release();
  for (std::int32_t i = 0; i < emitters.count; ++i) delete emitters.items[i];
  emitters.Release();
  enabled.Release();
  weights.Release();
  fits.Release();
}

ResultCode SnowScene::AddEmitter(TextureCache& textures, const FlakeGroup& group, const FlakeSpin& spin) {
  FlakeEmitter* emitter = NewEmitter(group, spin);
  if (!emitter) return kOutOfMemory;
  if (group.texture) {
    emitter->quadMesh.SetTextureName(group.texture, 0);
    textures.AttachMeshTexture(&emitter->quadMesh);
  }

  // What has gone into the lists so far, to take out again on failure.
  Mesh* mesh = nullptr;
  MeshInstance* instance = nullptr;
  bool meshListed = false;
  bool instanceListed = false;
  bool weightListed = false;
  bool enableListed = false;
  bool fitListed = false;
  auto undo = [&](ResultCode result) {
    if (fitListed) Pop(fits);
    if (enableListed) Pop(enabled);
    if (weightListed) Pop(weights);
    if (instanceListed) Pop(meshInstances);
    if (meshListed) Pop(meshes);
    delete instance;
    delete mesh;
    delete emitter;
    return result;
  };

  if (group.mesh) {
    const ResultCode loaded = LoadFlakeMesh(textures, group.mesh, &mesh);
    if (loaded != kSuccess) return undo(loaded);
    if (!(meshListed = Push(meshes, mesh))) return undo(kOutOfMemory);
    instance = new (std::nothrow) MeshInstance;
    if (!instance) return undo(kOutOfMemory);
    instance->mesh = mesh;
    if (!(instanceListed = Push(meshInstances, instance))) return undo(kOutOfMemory);
    emitter->meshInstance = instance;
  }

  if (!(weightListed = Push(weights, WeightOf(group)))) return undo(kOutOfMemory);
  if (!(enableListed = Push(enabled, static_cast<std::uint8_t>(1)))) return undo(kOutOfMemory);
  GroupFit fit{group.spawnExtent, group.count, 1.0, 0.0f, 0.0f, 0.0f};
  if (natural) MakeNatural(*emitter, group, fit);
  if (!(fitListed = Push(fits, fit))) return undo(kOutOfMemory);
  emitter->fades = fades && !natural;
  if (!Push(emitters, emitter)) return undo(kOutOfMemory);
  return kSuccess;
}

FlakeEmitter* SnowScene::NewEmitter(const FlakeGroup& group, const FlakeSpin& spin) {
  FlakeEmitter* emitter = new (std::nothrow) FlakeEmitter;
  if (!emitter) return nullptr;
  emitter->spawnExtent = group.spawnExtent;
  emitter->origin = group.origin;
  emitter->velocityMin = group.velocityMin;
  emitter->velocityMax = group.velocityMax;
  emitter->accelerationMin = group.accelerationMin;
  emitter->accelerationMax = group.accelerationMax;
  emitter->rotates = spin.rotates;
  emitter->spinMin = spin.min;
  emitter->spinMax = spin.max;
  emitter->wantedCount = group.count;
  emitter->lifetime = group.lifetime;
  return emitter;
}

void SnowScene::MakeNatural(FlakeEmitter& e, const FlakeGroup& group, GroupFit& fit) {
  // The slab the classic group's spawn box spans in depth, kept clear of
  // the eye.
  const bool mesh = e.meshInstance != nullptr;
  const float radius = mesh ? std::min(e.MeshRadius(), kNaturalLargestRadius) : e.halfSize;
  const float nearest = mesh ? kNaturalMeshNearestRadii * radius : kNaturalSpriteNearest;
  fit.nearDepth = static_cast<float>(group.origin.y - group.spawnExtent.y - kEyeY);
  fit.farDepth = static_cast<float>(group.origin.y + group.spawnExtent.y - kEyeY);
  if (!(fit.nearDepth >= nearest)) fit.nearDepth = nearest;
  if (!(fit.farDepth >= fit.nearDepth + 1.0f)) fit.farDepth = fit.nearDepth + 1.0f;
  e.natural = true;
  e.origin = Vec3{0.0f, 0.0f, 0.0f};
  NaturalFall& f = e.fall;
  f.speedMin = kNaturalSpeedMin;
  f.speedMax = kNaturalSpeedMax;
  if (mesh) {
    f.swayMin = 0.02f;
    f.swayMax = 0.05f;
    f.tumbleMin = 0.3f;
    f.tumbleMax = 1.1f;
  } else {
    f.swayMin = 0.06f;
    f.swayMax = 0.13f;
    f.swayRateMin = 1.0f;
    f.swayRateMax = 2.0f;
  }
  fit.margin = 1.0f + radius;
}

void SnowScene::FitNatural(const Mat4& projection, double scale) {
  depthScale = scale > 1.0 ? scale : 1.0;
  const float s = static_cast<float>(depthScale);
  // The view's reach at unit distance, as the projection draws it.
  const double sx = projection.At(0, 0), sy = projection.At(1, 1);
  const double halfTanX = sx > 0.0 ? 1.0 / sx : kClassicHalfTanX;
  const double halfTanY = sy > 0.0 ? 1.0 / sy : kClassicHalfTanY;
  // The view's area against the classic 4:3 one, seen at the depths the
  // flakes fall at.
  double viewScale = halfTanX * halfTanY * depthScale * depthScale / (kClassicHalfTanX * kClassicHalfTanY);
  if (viewScale > kMaxCountScale) viewScale = kMaxCountScale;
  for (std::int32_t i = 0; i < emitters.count && i < fits.count; ++i) {
    FlakeEmitter& e = *emitters.items[i];
    GroupFit& fit = fits.items[i];
    if (!e.natural) continue;
    NaturalFall& f = e.fall;
    f.halfTanX = static_cast<float>(halfTanX);
    f.halfTanY = static_cast<float>(halfTanY);
    f.nearDepth = fit.nearDepth * s;
    f.farDepth = fit.farDepth * s;
    f.speedMin = kNaturalSpeedMin * s;
    f.speedMax = kNaturalSpeedMax * s;
    // Beyond the flake's own size, as far as it falls in kNaturalLongestStep:
    // a flake leaves only once it has been out of sight for a frame.
    f.margin = fit.margin + f.speedMax * kNaturalLongestStep;
    fit.countScale = (e.meshInstance ? kNaturalMeshShare : kNaturalSpriteShare) * viewScale;
  }
}

ResultCode SnowScene::LoadFlakeMesh(TextureCache& textures, const char* name, Mesh** out) {
  Mesh* mesh = new (std::nothrow) Mesh;
  if (!mesh) return kOutOfMemory;
  // The file is tried only when the built-in resource fails, and the warning appears only when
  // both do.
  if (Failed(LoadPackedResource(mesh, name)) && Failed(LoadPackedFile(mesh, name))) {
    delete mesh;
    char text[96];
    std::snprintf(text, sizeof(text), "Failed to load mesh file %s.", name);
    platform::ShowMessageBox(nullptr, text, "Warning", platform::kMessageBoxOk);
    return kFail;
  }
  mesh->SetTextureName(kMeshReflectionTexture, 0);
  textures.AttachMeshTexture(mesh);
  *out = mesh;
  return kSuccess;
}

// The first sprite group gets 100 / 650, about 0.154, and the first mesh group 30 / 50 = 0.6. The
// mesh shares add up to 54 / 50 = 1.08, so together they want slightly more than the mesh total.
float SnowScene::WeightOf(const FlakeGroup& group) const {
  const double count = static_cast<double>(group.count);
  if (group.texture && spriteTotal > 0) return static_cast<float>(count / static_cast<double>(spriteTotal));
  if (group.mesh && meshTotal > 0) return static_cast<float>(count / static_cast<double>(meshTotal));
  return 1.0f;
}

ResultCode SnowScene::Build(TextureCache& textures) {
  // Both totals must be set before the first group is added, because WeightOf divides by them and
  // falls back to 1 when they are 0.
  meshTotal = kMeshBaseTotal;
  spriteTotal = kSpriteBaseTotal;
  for (const FlakeGroup& g : kFlakeGroups) AddEmitter(textures, g, kFlakeSpin);
  return kSuccess;
}

void SnowScene::SetSpriteTotal(std::int32_t total) {
  spriteTotal = total;
  for (std::int32_t i = 0; i < emitters.count; ++i) {
    FlakeEmitter* e = emitters.items[i];
    // Each share is truncated by itself, so the groups may add up to less than the total: 866 x
    // 100 / 650 gives 133.
    if (!e->meshInstance) e->wantedCount = ShareOfTotal(total, weights.items[i]);
  }
}

void SnowScene::SetMeshTotal(std::int32_t total) {
  meshTotal = total;
  for (std::int32_t i = 0; i < emitters.count; ++i) {
    FlakeEmitter* e = emitters.items[i];
    if (e->meshInstance) e->wantedCount = ShareOfTotal(total, weights.items[i]);
  }
}

void SnowScene::FitTo(const ViewReach& reach) {
  // Flakes a kind wants before and after, from the shares of its groups.
  double before[2] = {0.0, 0.0};
  double after[2] = {0.0, 0.0};
  for (std::int32_t i = 0; i < emitters.count && i < fits.count; ++i) {
    FlakeEmitter& e = *emitters.items[i];
    GroupFit& fit = fits.items[i];
    // Starts from the box the group was added with, not the emitter's present one, so fitting
    // again does not widen a box twice.
    const Vec3& box = fit.extent;
    // Distance to the far side of the spawn box: 800 + 200 + 50 = 1050 for the first group. A
    // reach of 0.2 across then adds 210, so its x extent goes from 500 to 710 and its count factor
    // is 1.42.
    const double distance = static_cast<double>(e.origin.y) + box.y - kEyeY;
    const double across = reach.across > 0.0 && distance > 0.0 ? reach.across * distance : 0.0;
    const double upDown = reach.upDown > 0.0 && distance > 0.0 ? reach.upDown * distance : 0.0;
    e.spawnExtent = Vec3{static_cast<float>(box.x + across), box.y, static_cast<float>(box.z + upDown)};
    fit.countScale = 1.0;
    if (across > 0.0 && box.x > 0.0f) fit.countScale *= (box.x + across) / box.x;
    if (upDown > 0.0) {
      // The height the flakes pass through: their mean fall plus the box's own extent above and
      // below its origin. Growing by upDown at both ends adds twice that to it.
      const double band = MeanFall(e) + 2.0 * box.z;
      fit.countScale *= (band + 2.0 * upDown) / band;
    }
    const int kind = e.meshInstance ? 1 : 0;
    before[kind] += weights.items[i];
    after[kind] += weights.items[i] * fit.countScale;
  }
  for (std::int32_t i = 0; i < emitters.count && i < fits.count; ++i) {
    const int kind = emitters.items[i]->meshInstance ? 1 : 0;
    // The cap applies to the weighted mean of a kind, not to each group: a mean of 5 multiplies
    // all its factors by 4 / 5, and one group may still end above 4. A kind without groups has 0
    // on both sides and is skipped, so there is no division by zero.
    if (after[kind] > kMaxCountScale * before[kind])
      fits.items[i].countScale *= kMaxCountScale * before[kind] / after[kind];
  }
}

void SnowScene::ApplyLevels(std::uint32_t bigFlakeLevel, std::uint32_t smallFlakeLevel) {
  if (!LevelKeepsCounts(bigFlakeLevel)) SetMeshTotal(LevelTotal(meshTotal, bigFlakeLevel));
  if (!LevelKeepsCounts(smallFlakeLevel)) SetSpriteTotal(LevelTotal(spriteTotal, smallFlakeLevel));
  for (std::int32_t i = 0; i < emitters.count && i < fits.count; ++i) {
    const double scale = fits.items[i].countScale;
    FlakeEmitter& e = *emitters.items[i];
    // The factor goes on after the level's share, and the result is truncated again: 133 x 1.42
    // gives 188. A level of 0 stays at 0 whatever the view.
    if (scale != 1.0) e.wantedCount = static_cast<std::int32_t>(static_cast<double>(e.wantedCount) * scale);
  }
}

void SnowScene::ReapplyLevels(std::uint32_t bigFlakeLevel, std::uint32_t smallFlakeLevel) {
  // The counts themselves, as Build left them: the shares of the base totals
  // are not always the table's counts (50 x 0.16f truncates to 7, not 8).
  meshTotal = kMeshBaseTotal;
  spriteTotal = kSpriteBaseTotal;
  // Needed for the levels that keep the counts: ApplyLevels does not set those, so going from
  // level 0 to level 3 would otherwise leave the groups at 0.
  for (std::int32_t i = 0; i < emitters.count && i < fits.count; ++i)
    emitters.items[i]->wantedCount = fits.items[i].count;
  ApplyLevels(bigFlakeLevel, smallFlakeLevel);
}

ResultCode SnowScene::Step(float dt) {
  if (natural) {
    naturalSeconds += dt;
    const Vec3 wind = NaturalWind(naturalSeconds, static_cast<float>(kNaturalWind * depthScale));
    for (std::int32_t i = 0; i < emitters.count; ++i) emitters.items[i]->wind = wind;
  }
  for (std::int32_t i = 0; i < emitters.count; ++i) {
    if (enabled.items[i]) emitters.items[i]->Update(dt);
  }
  return kSuccess;
}
