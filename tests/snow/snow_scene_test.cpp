// The snow scene without OpenGL: the eleven groups from the built-in assets,
// their weights, the count levels and the scene's care of its lists.
#include "snow/snow_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "math/random.h"
#include "platform/memory.h"
#include "platform/message_box.h"
#include "assets/texture_cache.h"
#include "tests/support/message_box_capture.h"

namespace {

const char* const kGroupNames[kFlakeGroupCount] = {
    "snowflake1.tex", "snowflake2.tex", "snowflake3.tex", "snowflake6.tex", "snowflake5.tex", "snowflake4.tex",
    "sf10.tex",       "snowflake9.msh", "sf10.msh",       "sf14.msh",       "sf15.msh"};

std::string Name16(const char* field) { return std::string(field, strnlen(field, 16)); }

// A group of 5 flakes living 2 s, every vector (1, 1, 1).
FlakeGroup Row(const char* texture, const char* mesh) {
  const Vec3 one(1, 1, 1);
  return FlakeGroup{texture, mesh, one, one, one, one, one, one, 5, 2.0f};
}
const FlakeSpin kStill{false, Vec3(1, 1, 1), Vec3(1, 1, 1)};
const FlakeSpin kTurning{true, Vec3(1, 1, 1), Vec3(1, 1, 1)};

class SceneTest : public ::testing::Test {
 protected:
  MessageBoxCapture boxes;

  std::vector<std::int32_t> Wanted() const {
    std::vector<std::int32_t> counts;
    for (std::int32_t i = 0; i < scene.emitters.count; ++i) counts.push_back(scene.emitters.items[i]->wantedCount);
    return counts;
  }

  TextureCache textures;
  SnowScene scene;
};

TEST(SnowLevels, LevelTotals) {
  const std::int32_t sprite[6] = {0, 218, 434, 650, 866, 1082};
  const std::int32_t mesh[6] = {0, 18, 34, 50, 66, 82};
  for (std::uint32_t level = 0; level < 6; ++level) {
    EXPECT_EQ(LevelTotal(650, level), sprite[level]) << level;
    EXPECT_EQ(LevelTotal(50, level), mesh[level]) << level;
    EXPECT_EQ(LevelKeepsCounts(level), level == 3) << level;
  }
  for (std::uint32_t level : {6u, 100u, 0xFFFFFFFFu}) EXPECT_TRUE(LevelKeepsCounts(level)) << level;
}

TEST_F(SceneTest, BuildAddsTheElevenGroupsInOrder) {
  EXPECT_EQ(scene.Build(textures), kSuccess);
  EXPECT_TRUE(boxes.Shown().empty());
  ASSERT_EQ(scene.GroupCount(), kFlakeGroupCount);
  ASSERT_EQ(scene.enabled.count, kFlakeGroupCount);
  ASSERT_EQ(scene.weights.count, kFlakeGroupCount);
  EXPECT_EQ(scene.meshes.count, 4);
  EXPECT_EQ(scene.meshInstances.count, 4);
  EXPECT_EQ(scene.spriteTotal, 650);
  EXPECT_EQ(scene.meshTotal, 50);

  const std::int32_t counts[kFlakeGroupCount] = {100, 200, 50, 100, 75, 75, 50, 30, 8, 4, 12};
  const float lifetimes[kFlakeGroupCount] = {12, 11, 10, 9, 9, 9, 9, 9, 8, 10, 8};
  for (int i = 0; i < kFlakeGroupCount; ++i) {
    SCOPED_TRACE(kGroupNames[i]);
    const FlakeEmitter& e = *scene.emitters.items[i];
    EXPECT_TRUE(scene.IsEnabled(i));
    EXPECT_EQ(e.wantedCount, counts[i]);
    EXPECT_EQ(e.lifetime, lifetimes[i]);
    EXPECT_EQ(e.count, 0);  // particles come with the first step
    EXPECT_TRUE(e.rotates);
    EXPECT_EQ(e.spinMin.y, -2.0f);
    EXPECT_EQ(e.spinMax.y, 2.0f);
    EXPECT_EQ(e.spinMin.x, 0.0f);
    EXPECT_EQ(e.spinMax.z, 0.0f);
    EXPECT_EQ(e.halfSize, 5.0f);
    EXPECT_EQ(e.spawnExtent.z, 0.0f);
    if (i < 7) {
      EXPECT_EQ(e.meshInstance, nullptr);
      EXPECT_EQ(Name16(e.quadMesh.GetTextureName(0)), kGroupNames[i]);
      EXPECT_NE(e.quadMesh.GetTexture(0), nullptr);
      EXPECT_EQ(scene.weights.items[i], static_cast<float>(counts[i] / 650.0));
    } else {
      ASSERT_NE(e.meshInstance, nullptr);
      const Mesh* mesh = e.meshInstance->mesh;
      ASSERT_NE(mesh, nullptr);
      EXPECT_EQ(mesh, scene.meshes.items[i - 7]);
      EXPECT_EQ(e.meshInstance, scene.meshInstances.items[i - 7]);
      EXPECT_GT(mesh->indices.count, 0);
      // Whatever the file names, mesh flakes reflect the sky.
      EXPECT_EQ(Name16(mesh->GetTextureName(0)), "sky.tex");
      ASSERT_NE(mesh->GetTexture(0), nullptr);
      EXPECT_GT(mesh->GetTexture(0)->width, 0);
      for (int k = 0; k < 16; ++k) EXPECT_EQ(e.meshInstance->transform.m[k], (k % 5 == 0) ? 1.0f : 0.0f);
    }
  }
  // Spot checks of the table: the first and the last group.
  const FlakeEmitter& first = *scene.emitters.items[0];
  EXPECT_EQ(first.origin.y, 800.0f);
  EXPECT_EQ(first.origin.z, 400.0f);
  EXPECT_EQ(first.spawnExtent.x, 500.0f);
  EXPECT_EQ(first.velocityMin.z, -10.0f);
  EXPECT_EQ(first.accelerationMax.z, -8.0f);
  const FlakeEmitter& last = *scene.emitters.items[10];
  EXPECT_EQ(last.origin.y, 125.0f);
  EXPECT_EQ(last.spawnExtent.y, 150.0f);
  EXPECT_EQ(last.velocityMax.z, -5.0f);
  EXPECT_EQ(last.accelerationMin.z, -6.0f);

  // The cache keys textures by the names inside them ("\\sky.bmp"), so each
  // mesh group loads its own copy of "sky.tex": eleven textures in all.
  EXPECT_EQ(textures.entries.count, 11);

  const float meshWeights[4] = {0.6f, 0.16f, 0.08f, 0.24f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(scene.weights.items[7 + i], meshWeights[i]);
}

// Counts for every level of both settings (sprite groups, then mesh groups),
// truncated: 218 x 200/650 = 67.08 gives 67; 66 x 0.16 = 10.56 gives 10.
TEST_F(SceneTest, CountLevelsGiveTruncatedShares) {
  const std::vector<std::int32_t> sprites[6] = {{0, 0, 0, 0, 0, 0, 0},           {33, 67, 16, 33, 25, 25, 16},
                                                {66, 133, 33, 66, 50, 50, 33},   {100, 200, 50, 100, 75, 75, 50},
                                                {133, 266, 66, 133, 99, 99, 66}, {166, 332, 83, 166, 124, 124, 83}};
  const std::vector<std::int32_t> meshes[6] = {{0, 0, 0, 0},   {10, 2, 1, 4},   {20, 5, 2, 8},
                                               {30, 8, 4, 12}, {39, 10, 5, 15}, {49, 13, 6, 19}};
  const std::int32_t spriteTotals[6] = {0, 218, 434, 650, 866, 1082};
  const std::int32_t meshTotals[6] = {0, 18, 34, 50, 66, 82};
  for (std::uint32_t small = 0; small < 6; ++small) {
    for (std::uint32_t big = 0; big < 6; ++big) {
      SCOPED_TRACE(testing::Message() << "small " << small << " big " << big);
      SnowScene fresh;
      fresh.Build(textures);
      fresh.ApplyLevels(big, small);
      std::vector<std::int32_t> want = sprites[small];
      want.insert(want.end(), meshes[big].begin(), meshes[big].end());
      std::vector<std::int32_t> got;
      for (std::int32_t i = 0; i < fresh.emitters.count; ++i) got.push_back(fresh.emitters.items[i]->wantedCount);
      EXPECT_EQ(got, want);
      EXPECT_EQ(fresh.spriteTotal, spriteTotals[small]);
      EXPECT_EQ(fresh.meshTotal, meshTotals[big]);
    }
  }
}

// Applied afresh (the live preview's new counts), the levels give what they
// give on a new scene: at level 3 the table's counts, not the shares of the
// base totals (50 x 0.16f would truncate "sf10.msh" to 7).
TEST_F(SceneTest, ReappliedLevelsGiveWhatANewSceneGets) {
  scene.Build(textures);
  scene.ApplyLevels(5, 1);
  for (std::uint32_t big = 0; big < 6; ++big) {
    for (std::uint32_t small = 0; small < 6; small += 3) {
      SCOPED_TRACE(testing::Message() << "small " << small << " big " << big);
      SnowScene fresh;
      fresh.Build(textures);
      fresh.ApplyLevels(big, small);
      std::vector<std::int32_t> want;
      for (std::int32_t i = 0; i < fresh.emitters.count; ++i) want.push_back(fresh.emitters.items[i]->wantedCount);
      scene.ReapplyLevels(big, small);
      EXPECT_EQ(Wanted(), want);
      EXPECT_EQ(scene.spriteTotal, fresh.spriteTotal);
      EXPECT_EQ(scene.meshTotal, fresh.meshTotal);
    }
  }
}

// A scene fitted to a view that reaches past the classic one: each group's
// spawn box widens by the reach times its farthest distance from the eye
// (or grows up and down by it), its count grows with the box (with the band
// its flakes fall through, up and down), and neither kind grows by more than
// kMaxCountScale. No reach is the classic scene, draw for draw.
TEST_F(SceneTest, FittingWidensTheBoxesAndTheCountsWithThem) {
  struct Case {
    const char* what;
    ViewReach reach;
  };
  const Case cases[] = {
      {"16:9", {(16.0 / 9.0 * 0.75 - 1.0) * 0.46631 * 1.33, 0.0}},
      {"21:9", {(21.0 / 9.0 * 0.75 - 1.0) * 0.46631 * 1.33, 0.0}},
      {"9:16", {0.0, (1.0 / (9.0 / 16.0 * 0.75) - 1.0) * 0.46631}},
      {"far beyond the cap", {20.0, 0.0}},
  };
  SnowScene classic;
  classic.Build(textures);
  classic.ApplyLevels(3, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SnowScene fitted;
    fitted.Build(textures);
    fitted.FitTo(c.reach);
    fitted.ApplyLevels(3, 3);
    double sprites[2] = {0, 0}, meshes[2] = {0, 0};
    for (std::int32_t i = 0; i < fitted.emitters.count; ++i) {
      const FlakeEmitter& e = *fitted.emitters.items[i];
      const FlakeEmitter& base = *classic.emitters.items[i];
      const FlakeGroup& row = kFlakeGroups[i];
      const double distance = row.origin.y + row.spawnExtent.y + 50.0;
      EXPECT_NEAR(e.spawnExtent.x, row.spawnExtent.x + c.reach.across * distance, 1e-3);
      EXPECT_EQ(e.spawnExtent.y, row.spawnExtent.y);
      EXPECT_NEAR(e.spawnExtent.z, c.reach.upDown * distance, 1e-3);
      EXPECT_EQ(e.origin.z, row.origin.z);
      double grown = 1.0;
      if (c.reach.across > 0.0) grown = e.spawnExtent.x / row.spawnExtent.x;
      if (c.reach.upDown > 0.0) {
        const double fall = -0.5 * (row.velocityMin.z + row.velocityMax.z) * row.lifetime -
                            0.25 * (row.accelerationMin.z + row.accelerationMax.z) * row.lifetime * row.lifetime;
        grown = (fall + 2.0 * e.spawnExtent.z) / fall;
      }
      EXPECT_GE(e.wantedCount, base.wantedCount) << i;
      double* kind = e.meshInstance ? meshes : sprites;
      kind[0] += base.wantedCount;
      kind[1] += e.wantedCount;
      if (c.reach.across < 1.0) {
        EXPECT_NEAR(e.wantedCount, base.wantedCount * grown, 1.0) << i;
      }
    }
    EXPECT_GT(sprites[1], sprites[0] * 1.3);
    EXPECT_LE(sprites[1], sprites[0] * kMaxCountScale);
    EXPECT_LE(meshes[1], meshes[0] * kMaxCountScale + 1.0);
    if (c.reach.across >= 1.0) {
      EXPECT_NEAR(sprites[1], sprites[0] * kMaxCountScale, 7.0) << "capped";
      EXPECT_NEAR(meshes[1], meshes[0] * kMaxCountScale, 4.0) << "capped";
    }
    // No reach again: the classic boxes and counts, and the same draws.
    fitted.FitTo(ViewReach());
    fitted.ReapplyLevels(3, 3);
    SnowScene again;
    again.Build(textures);
    again.ApplyLevels(3, 3);
    for (std::int32_t i = 0; i < fitted.emitters.count; ++i) {
      const FlakeEmitter& e = *fitted.emitters.items[i];
      EXPECT_EQ(std::memcmp(&e.spawnExtent, &kFlakeGroups[i].spawnExtent, sizeof(Vec3)), 0) << i;
      EXPECT_EQ(e.wantedCount, again.emitters.items[i]->wantedCount) << i;
    }
  }
  SnowScene unfitted;
  unfitted.Build(textures);
  unfitted.FitTo(ViewReach());
  unfitted.ApplyLevels(3, 3);
  SeedRandom(3u);
  unfitted.Step(0.1f);
  SeedRandom(3u);
  classic.Step(0.1f);
  for (std::int32_t i = 0; i < classic.emitters.count; ++i) {
    const FlakeEmitter& a = *classic.emitters.items[i];
    const FlakeEmitter& b = *unfitted.emitters.items[i];
    ASSERT_EQ(a.count, b.count);
    EXPECT_EQ(std::memcmp(a.items, b.items, static_cast<std::size_t>(a.count) * sizeof(Particle)), 0) << i;
  }
}

TEST_F(SceneTest, LevelsOutsideTheRangeKeepTheTable) {
  scene.Build(textures);
  const std::vector<std::int32_t> table = Wanted();
  scene.ApplyLevels(6, 0xFFFFFFFFu);
  EXPECT_EQ(Wanted(), table);
  EXPECT_EQ(scene.spriteTotal, 650);
  EXPECT_EQ(scene.meshTotal, 50);
}

// Level 3 of the meshes keeps 54 flakes, more than the total of 50 the
// weights refer to; the first step creates exactly the wanted particles.
TEST_F(SceneTest, FirstStepCreatesTheParticles) {
  scene.Build(textures);
  scene.ApplyLevels(3, 0);
  SeedRandom(1u);
  scene.Step(0.05f);
  std::int32_t meshFlakes = 0;
  for (std::int32_t i = 0; i < scene.emitters.count; ++i) {
    const FlakeEmitter& e = *scene.emitters.items[i];
    EXPECT_EQ(e.count, e.wantedCount) << i;
    if (e.meshInstance) meshFlakes += e.count;
  }
  EXPECT_EQ(meshFlakes, 54);
  // No small flakes: the seven sprite groups are still there, empty.
  for (std::int32_t i = 0; i < 7; ++i) EXPECT_EQ(scene.emitters.items[i]->count, 0);
}

TEST_F(SceneTest, StepLeavesDisabledGroupsAlone) {
  scene.Build(textures);
  SeedRandom(9u);
  scene.Step(0.05f);
  scene.enabled.items[3] = 0;
  const FlakeEmitter& off = *scene.emitters.items[3];
  const std::vector<Particle> before(off.items, off.items + off.count);
  const float ageOfNext = scene.emitters.items[4]->items[0].age;
  scene.Step(0.05f);
  EXPECT_EQ(std::memcmp(off.items, before.data(), before.size() * sizeof(Particle)), 0);
  EXPECT_NE(scene.emitters.items[4]->items[0].age, ageOfNext);
}

TEST_F(SceneTest, AddEmitterWithoutNamesOrTotalsWeighsOne) {
  EXPECT_EQ(scene.AddEmitter(textures, Row(nullptr, nullptr), kStill), kSuccess);
  // A texture that is nowhere: the group is added all the same.
  EXPECT_EQ(scene.AddEmitter(textures, Row("nowhere.tex", nullptr), kStill), kSuccess);
  ASSERT_EQ(scene.GroupCount(), 2);
  EXPECT_EQ(scene.weights.items[0], 1.0f);
  EXPECT_EQ(scene.weights.items[1], 1.0f);
  EXPECT_EQ(scene.emitters.items[1]->quadMesh.GetTexture(0), nullptr);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SceneTest, MissingMeshIsReportedAndLeftOut) {
  EXPECT_EQ(scene.AddEmitter(textures, Row(nullptr, "nothing.msh"), kTurning), kFail);
  EXPECT_EQ(scene.GroupCount(), 0);
  EXPECT_EQ(scene.meshes.count, 0);
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].owner, nullptr);
  EXPECT_EQ(shown[0].caption, "Warning");
  EXPECT_EQ(shown[0].text, "Failed to load mesh file nothing.msh.");
  EXPECT_EQ(shown[0].style, platform::kMessageBoxOk);
}

// Every allocation of a mesh group failing in turn: the group is either
// added whole or not at all, the parallel lists stay in step, and nothing
// leaks (the sanitizer build checks that).
TEST_F(SceneTest, AddEmitterOutOfMemoryLeavesTheListsInStep) {
  int added = 0;
  for (int successes = 0; successes < 64; ++successes) {
    SnowScene s;
    platform::testing::FailAllocationAfter(successes);
    const ResultCode r = s.AddEmitter(textures, Row(nullptr, "sf10.msh"), kTurning);
    platform::testing::FailAllocationAfter(-1);
    EXPECT_TRUE(r == kSuccess || r == kOutOfMemory || r == kFail) << successes;
    EXPECT_EQ(s.enabled.count, s.emitters.count);
    EXPECT_EQ(s.weights.count, s.emitters.count);
    EXPECT_EQ(s.fits.count, s.emitters.count);
    EXPECT_EQ(s.meshInstances.count, s.meshes.count);
    EXPECT_EQ(s.meshes.count, s.emitters.count);
    EXPECT_EQ(s.emitters.count, r == kSuccess ? 1 : 0) << successes;
    if (r == kSuccess) ++added;
  }
  EXPECT_GT(added, 0);
  platform::testing::ClearCapturedMessageBoxes();
}

}  // namespace
