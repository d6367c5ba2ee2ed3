// A program whose built-in assets lack "sf14.msh" (and no such file beside
// it): the scene runs with the other ten groups after one warning.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/message_box.h"
#include "assets/texture_cache.h"
#include "snow/snow_scene.h"
#include "tests/support/message_box_capture.h"

namespace {

TEST(SnowSceneWithoutSf14, TenGroupsAndOneWarning) {
  TextureCache textures;
  SnowScene scene;
  std::vector<platform::testing::ShownMessage> shown;
  {
    MessageBoxCapture boxes;
    EXPECT_EQ(scene.Build(textures), kSuccess);
    shown = boxes.Shown();
  }

  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].owner, nullptr);
  EXPECT_EQ(shown[0].caption, "Warning");
  EXPECT_EQ(shown[0].text, "Failed to load mesh file sf14.msh.");

  ASSERT_EQ(scene.GroupCount(), 10);
  EXPECT_EQ(scene.enabled.count, 10);
  EXPECT_EQ(scene.weights.count, 10);
  EXPECT_EQ(scene.meshes.count, 3);
  EXPECT_EQ(scene.meshInstances.count, 3);
  // The last group is "sf15.msh", keeping its share of 0.24.
  const FlakeEmitter& last = *scene.emitters.items[9];
  ASSERT_NE(last.meshInstance, nullptr);
  EXPECT_EQ(last.wantedCount, 12);
  EXPECT_EQ(last.lifetime, 8.0f);
  EXPECT_EQ(last.origin.y, 125.0f);
  EXPECT_EQ(scene.weights.items[9], 0.24f);

  // The levels still apply to the groups that are there: at level 5 the
  // three mesh groups hold 49, 13 and 19 of 82.
  scene.ApplyLevels(5, 3);
  EXPECT_EQ(scene.emitters.items[7]->wantedCount, 49);
  EXPECT_EQ(scene.emitters.items[8]->wantedCount, 13);
  EXPECT_EQ(scene.emitters.items[9]->wantedCount, 19);
}

}  // namespace
