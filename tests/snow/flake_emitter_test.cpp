// Flake emitters without OpenGL: spawning with its draws, the three particle
// states, changes of count and the eye-space sprite quads.
#include "snow/flake_emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "math/random.h"
#include "platform/memory.h"
#include "tests/snow/draw_model.h"

namespace {

// A group like the scene's first: flat spawn box, falling, rotating.
void ShapeLikeFirstGroup(FlakeEmitter& e) {
  e.origin.Set(0, 800, 400);
  e.spawnExtent.Set(500, 200, 0);
  e.velocityMin.Set(-5, -5, -10);
  e.velocityMax.Set(5, 5, -8);
  e.accelerationMin.Set(-1, -1, -10);
  e.accelerationMax.Set(1, 1, -8);
  e.spinMin.Set(0, -2, 0);
  e.spinMax.Set(0, 2, 0);
  e.rotates = true;
  e.lifetime = 12.0f;
}

struct ModelParticle {
  Vec3 position, velocity, acceleration, rotation, spin;
  float age;
};

// What a spawn draws, in the order the emitter must draw it.
ModelParticle ModelSpawn(DrawModel& model, const FlakeEmitter& e) {
  ModelParticle p{};
  p.age = 0.0f;
  p.position = model.Box(Vec3(-e.spawnExtent.x, -e.spawnExtent.y, -e.spawnExtent.z), e.spawnExtent);
  p.velocity = model.Box(e.velocityMin, e.velocityMax);
  if (e.rotates) {
    p.rotation = model.Box(e.rotationMin, e.rotationMax);
    p.spin = model.Box(e.spinMin, e.spinMax);
  }
  if (e.accelerates) p.acceleration = model.Box(e.accelerationMin, e.accelerationMax);
  return p;
}

void ExpectVec(const Vec3& got, const Vec3& want, const char* what, int index) {
  EXPECT_EQ(got.x, want.x) << what << " x of particle " << index;
  EXPECT_EQ(got.y, want.y) << what << " y of particle " << index;
  EXPECT_EQ(got.z, want.z) << what << " z of particle " << index;
}

void ExpectParticle(const Particle& got, const ModelParticle& want, bool rotates, int index) {
  ExpectVec(got.position, want.position, "position", index);
  ExpectVec(got.velocity, want.velocity, "velocity", index);
  ExpectVec(got.acceleration, want.acceleration, "acceleration", index);
  if (rotates) {
    ExpectVec(got.rotation, want.rotation, "rotation", index);
    ExpectVec(got.spin, want.spin, "spin", index);
  }
  EXPECT_EQ(got.age, want.age) << "age of particle " << index;
}

// A seed whose draw number `position` (1 = the first after seeding) is r.
std::uint32_t SeedGivingDraw(int position, int r) {
  for (std::uint32_t seed = 0;; ++seed) {
    DrawModel m(seed);
    m.Skip(position - 1);
    if (m.Next() == r) return seed;
  }
}

TEST(FlakeEmitter, ParticleIsNineteenFloatsInOrder) {
  EXPECT_EQ(sizeof(Particle), 76u);
  EXPECT_EQ(offsetof(Particle, position), 0u);
  EXPECT_EQ(offsetof(Particle, velocity), 12u);
  EXPECT_EQ(offsetof(Particle, acceleration), 24u);
  EXPECT_EQ(offsetof(Particle, rotation), 36u);
  EXPECT_EQ(offsetof(Particle, spin), 48u);
  EXPECT_EQ(offsetof(Particle, reserved), 60u);
  EXPECT_EQ(offsetof(Particle, age), 72u);
}

TEST(FlakeEmitter, NewEmitterHoldsTheDefaultsAndNoParticles) {
  FlakeEmitter e;
  EXPECT_EQ(e.count, 0);
  EXPECT_EQ(e.items, nullptr);
  EXPECT_EQ(e.growStep, 4);
  EXPECT_EQ(e.meshInstance, nullptr);
  EXPECT_EQ(e.quadMesh.vertices.count, 0);
  EXPECT_EQ(e.wantedCount, 10);
  EXPECT_EQ(e.lifetime, 1.0f);
  EXPECT_EQ(e.halfSize, 5.0f);
  EXPECT_TRUE(e.respawns);
  EXPECT_TRUE(e.accelerates);
  EXPECT_FALSE(e.rotates);
  ExpectVec(e.origin, Vec3(0, 0, 0), "origin", -1);
  ExpectVec(e.spawnExtent, Vec3(1, 1, 1), "spawnExtent", -1);
  ExpectVec(e.velocityMin, Vec3(-1, -1, -1), "velocityMin", -1);
  ExpectVec(e.velocityMax, Vec3(1, 1, 1), "velocityMax", -1);
  ExpectVec(e.accelerationMin, Vec3(-0.1f, -0.1f, -0.1f), "accelerationMin", -1);
  ExpectVec(e.accelerationMax, Vec3(0.1f, 0.1f, 0.1f), "accelerationMax", -1);
  ExpectVec(e.rotationMax, Vec3(0, 0, 0), "rotationMax", -1);
  ExpectVec(e.spinMax, Vec3(0, 0, 0), "spinMax", -1);
}

// The first Update spawns every particle and gives it a waiting delay: 16
// draws each when rotating, 10 when not, in the model's order.
TEST(FlakeEmitter, FirstUpdateSpawnsWithTheDrawsInOrder) {
  for (bool rotates : {true, false}) {
    SCOPED_TRACE(rotates ? "rotating" : "not rotating");
    FlakeEmitter e;
    ShapeLikeFirstGroup(e);
    e.rotates = rotates;
    e.wantedCount = 40;
    SeedRandom(12345u);
    e.Update(0.0f);
    ASSERT_EQ(e.count, 40);
    ASSERT_EQ(e.capacity, 40);

    DrawModel model(12345u);
    for (int i = 0; i < 40; ++i) {
      ModelParticle want = ModelSpawn(model, e);
      want.age = model.Delay(e.lifetime);
      ExpectParticle(e.items[i], want, rotates, i);
    }
    EXPECT_EQ(RandomState(), model.State());
    DrawModel counted(12345u);
    counted.Skip(40 * (rotates ? 16 : 10));
    EXPECT_EQ(RandomState(), counted.State());
  }
}

TEST(FlakeEmitter, SpawnedValuesLieInTheirRanges) {
  FlakeEmitter e;
  ShapeLikeFirstGroup(e);
  e.wantedCount = 3000;
  SeedRandom(99u);
  e.Update(0.0f);
  ASSERT_EQ(e.count, 3000);
  float lowest = 0.0f, highest = -e.lifetime;
  for (int i = 0; i < e.count; ++i) {
    const Particle& p = e.items[i];
    EXPECT_LE(std::fabs(p.position.x), 500.0f);
    EXPECT_LE(std::fabs(p.position.y), 200.0f);
    EXPECT_EQ(p.position.z, 0.0f);
    EXPECT_TRUE(p.velocity.x >= -5 && p.velocity.x <= 5 && p.velocity.z >= -10 && p.velocity.z <= -8) << i;
    EXPECT_TRUE(p.acceleration.z >= -10 && p.acceleration.z <= -8) << i;
    EXPECT_EQ(p.rotation.x, 0.0f);
    EXPECT_EQ(p.spin.x, 0.0f);
    EXPECT_EQ(p.spin.z, 0.0f);
    EXPECT_TRUE(p.spin.y >= -2 && p.spin.y <= 2) << i;
    EXPECT_GE(p.age, -e.lifetime) << i;
    EXPECT_LT(p.age, 0.0f) << i;
    lowest = std::fmin(lowest, p.age);
    highest = std::fmax(highest, p.age);
  }
  // The delays spread over the whole lifetime.
  EXPECT_LT(lowest, -11.9f);
  EXPECT_GT(highest, -0.1f);
}

// The delay's draw at both ends: exactly -lifetime for 0, a tiny negative
// number for 32767 (never 0: the particle still waits).
TEST(FlakeEmitter, WaitingDelayEnds) {
  struct Case {
    int r;
    bool rotates;
  } cases[] = {{0, true}, {32767, true}, {0, false}, {32767, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "r " << c.r << (c.rotates ? " rotating" : ""));
    FlakeEmitter e;
    ShapeLikeFirstGroup(e);
    e.rotates = c.rotates;
    e.wantedCount = 1;
    SeedRandom(SeedGivingDraw(c.rotates ? 16 : 10, c.r));
    e.Update(0.0f);
    ASSERT_EQ(e.count, 1);
    if (c.r == 0) {
      EXPECT_EQ(e.items[0].age, -12.0f);
    } else {
      EXPECT_LT(e.items[0].age, 0.0f);
      EXPECT_GT(e.items[0].age, -1e-6f);
    }
  }
}

// One step from each state; expectations from the definitions:
// waiting ages only, alive (also at exactly its lifetime) moves with the
// velocity from before the step's acceleration, finished respawns unmoved.
TEST(FlakeEmitter, OneStepInEachState) {
  FlakeEmitter e;
  ShapeLikeFirstGroup(e);
  e.lifetime = 2.0f;
  e.wantedCount = 4;
  SeedRandom(7u);
  e.Update(0.0f);
  ASSERT_EQ(e.count, 4);
  const float ages[4] = {-0.75f, 1.0f, 2.0f, 2.0001f};
  for (int i = 0; i < 4; ++i) {
    Particle& p = e.items[i];
    p.position.Set(1.0f + i, 2.0f, 3.0f);
    p.velocity.Set(0.5f, -0.25f, -9.0f);
    p.acceleration.Set(0.125f, 0.0f, -8.5f);
    p.rotation.Set(0.0f, 0.3f, 0.0f);
    p.spin.Set(0.0f, 1.5f, 0.0f);
    p.reserved[0] = 42.0f;
    p.age = ages[i];
  }
  const std::vector<Particle> before(e.items, e.items + 4);
  const float dt = 0.3f;
  const std::uint32_t stateBefore = RandomState();
  e.Update(dt);

  // Waiting: only the age.
  Particle want = before[0];
  want.age = -0.75f + dt;
  EXPECT_EQ(std::memcmp(&e.items[0], &want, sizeof(Particle)), 0);

  for (int i : {1, 2}) {
    const Particle& b = before[i];
    const Particle& p = e.items[i];
    EXPECT_EQ(p.age, b.age + dt) << i;
    EXPECT_EQ(p.position.x, b.position.x + b.velocity.x * dt) << i;
    EXPECT_EQ(p.position.z, b.position.z + b.velocity.z * dt) << i;
    EXPECT_EQ(p.velocity.x, b.velocity.x + b.acceleration.x * dt) << i;
    EXPECT_EQ(p.velocity.z, b.velocity.z + b.acceleration.z * dt) << i;
    EXPECT_EQ(p.rotation.y, b.rotation.y + b.spin.y * dt) << i;
    EXPECT_EQ(p.reserved[0], 42.0f);
  }

  // Finished: spawned anew at age 0 with no waiting delay (15 draws).
  DrawModel model(stateBefore);
  ModelParticle fresh = ModelSpawn(model, e);
  fresh.age = 0.0f;
  ExpectParticle(e.items[3], fresh, true, 3);
  EXPECT_EQ(e.items[3].reserved[0], 42.0f);
  EXPECT_EQ(RandomState(), model.State());

  // Without respawning a finished particle stays where it is.
  e.respawns = false;
  e.items[3].age = 5.0f;
  const Particle stays = e.items[3];
  e.Update(dt);
  EXPECT_EQ(std::memcmp(&e.items[3], &stays, sizeof(Particle)), 0);
}

TEST(FlakeEmitter, WithoutRotationASpawnDrawsNineAndLeavesRotationAlone) {
  FlakeEmitter e;
  ShapeLikeFirstGroup(e);
  e.rotates = false;
  e.wantedCount = 1;
  e.lifetime = 1.0f;
  SeedRandom(3u);
  e.Update(0.0f);
  e.items[0].rotation.Set(0.5f, 0.5f, 0.5f);
  e.items[0].spin.Set(1.0f, 1.0f, 1.0f);
  e.items[0].age = 1.5f;
  const std::uint32_t state = RandomState();
  e.Update(0.25f);
  DrawModel model(state);
  model.Skip(9);
  EXPECT_EQ(RandomState(), model.State());
  EXPECT_EQ(e.items[0].age, 0.0f);
  ExpectVec(e.items[0].rotation, Vec3(0.5f, 0.5f, 0.5f), "rotation", 0);
  ExpectVec(e.items[0].spin, Vec3(1.0f, 1.0f, 1.0f), "spin", 0);
  // Alive and not rotating: rotation is not integrated either.
  e.Update(0.25f);
  ExpectVec(e.items[0].rotation, Vec3(0.5f, 0.5f, 0.5f), "rotation", 0);
}

TEST(FlakeEmitter, GrowingKeepsTheFirstParticlesAndSpawnsTheRest) {
  FlakeEmitter e;
  ShapeLikeFirstGroup(e);
  e.wantedCount = 5;
  SeedRandom(2024u);
  e.Update(0.0f);
  const std::vector<Particle> first(e.items, e.items + 5);

  e.wantedCount = 8;
  const std::uint32_t state = RandomState();
  e.Update(0.0f);
  ASSERT_EQ(e.count, 8);
  EXPECT_EQ(std::memcmp(e.items, first.data(), 5 * sizeof(Particle)), 0);
  DrawModel model(state);
  for (int i = 5; i < 8; ++i) {
    ModelParticle want = ModelSpawn(model, e);
    want.age = model.Delay(e.lifetime);
    ExpectParticle(e.items[i], want, true, i);
  }
  EXPECT_EQ(RandomState(), model.State());
  // The sprite quads follow the count.
  EXPECT_EQ(e.quadMesh.vertices.count, 8 * kQuadFloats);
  EXPECT_EQ(e.quadMesh.indices.count, 8 * kQuadIndexCount);
}

TEST(FlakeEmitter, ShrinkingKeepsTheFirstParticlesAndDrawsNothing) {
  FlakeEmitter e;
  ShapeLikeFirstGroup(e);
  e.wantedCount = 8;
  SeedRandom(77u);
  e.Update(0.0f);
  const std::vector<Particle> first(e.items, e.items + 5);
  e.wantedCount = 5;
  const std::uint32_t state = RandomState();
  e.Update(0.0f);
  ASSERT_EQ(e.count, 5);
  EXPECT_EQ(e.capacity, 5);
  EXPECT_EQ(std::memcmp(e.items, first.data(), 5 * sizeof(Particle)), 0);
  EXPECT_EQ(RandomState(), state);
  EXPECT_EQ(e.quadMesh.vertices.count, 5 * kQuadFloats);
}

TEST(FlakeEmitter, NegativeOrZeroCountHoldsNoParticles) {
  FlakeEmitter e;
  ShapeLikeFirstGroup(e);
  e.wantedCount = 6;
  e.Update(0.0f);
  ASSERT_EQ(e.count, 6);
  for (std::int32_t wanted : {0, -3}) {
    e.wantedCount = wanted;
    const std::uint32_t state = RandomState();
    e.Update(0.1f);
    EXPECT_EQ(e.wantedCount, 0);
    EXPECT_EQ(e.count, 0);
    EXPECT_EQ(e.capacity, 0);
    EXPECT_EQ(e.items, nullptr);
    EXPECT_EQ(RandomState(), state);
  }
  // The quads of before stay (a count of 0 is no geometry), unused.
  EXPECT_EQ(e.quadMesh.vertices.count, 6 * kQuadFloats);
  EXPECT_EQ(e.BuildQuads([] {
    Mat4 m;
    m.Identity();
    return m;
  }()),
            0);
}

// The quad mesh after a rebuild: unit squares at depth 0, quad j on
// vertices 4j..4j+3, drawn as the triangles (0, 1, 3) and (1, 2, 3) of them.
TEST(FlakeEmitter, RebuiltQuadMeshIsUnitSquares) {
  FlakeEmitter e;
  e.wantedCount = 3;
  e.Update(0.0f);
  const Mesh& q = e.quadMesh;
  EXPECT_EQ(q.primitiveType, PrimitiveType::Triangles);
  EXPECT_EQ(q.vertexFormat, VertexFormat::TexPosition);
  EXPECT_EQ(q.floatsPerVertex, 5);
  ASSERT_EQ(q.vertices.count, 60);
  ASSERT_EQ(q.indices.count, 18);
  const float corner[4][5] = {{0, 0, 0, 0, 0}, {1, 0, 1, 0, 0}, {1, 1, 1, 1, 0}, {0, 1, 0, 1, 0}};
  const std::uint32_t triangles[6] = {0, 1, 3, 1, 2, 3};
  for (int j = 0; j < 3; ++j) {
    for (int c = 0; c < 4; ++c) {
      for (int f = 0; f < 5; ++f) EXPECT_EQ(q.vertices.items[j * 20 + c * 5 + f], corner[c][f]);
    }
    for (int k = 0; k < 6; ++k) EXPECT_EQ(q.indices.items[6 * j + k], 4u * j + triangles[k]);
  }
}

// A view with rotation and translation, as the frame builds one.
Mat4 SomeView() {
  Mat4 v;
  v.Identity();
  v.Translate(0.0f, 0.0f, -50.0f);
  v.RotateX(-1.5707964f);
  v.RotateZ(0.25f);
  return v;
}

// Ten particles, three of them waiting: the seven live ones fill quads 0-6
// in particle order, each centred on the particle's eye-space position
// (TransformPoint of the origin by view x T(origin) x T(position)); quads
// 7-9 keep the unit square.
TEST(FlakeEmitter, QuadsArePackedFromTheLiveParticles) {
  FlakeEmitter e;
  ShapeLikeFirstGroup(e);
  e.wantedCount = 10;
  SeedRandom(5u);
  e.Update(0.0f);
  for (int i = 0; i < 10; ++i) e.items[i].age = (i == 1 || i == 4 || i == 8) ? -0.5f : 1.0f;
  const Mat4 view = SomeView();
  EXPECT_EQ(e.BuildQuads(view), 7);

  const int live[7] = {0, 2, 3, 5, 6, 7, 9};
  const float h = e.halfSize;
  for (int k = 0; k < 7; ++k) {
    Mat4 m = view;
    m.Translate(e.origin);
    m.Translate(e.items[live[k]].position);
    Vec3 eye;
    TransformPoint(eye, m, Vec3(0, 0, 0));
    const float want[4][3] = {{eye.x - h, eye.y - h, eye.z},
                              {eye.x + h, eye.y - h, eye.z},
                              {eye.x + h, eye.y + h, eye.z},
                              {eye.x - h, eye.y + h, eye.z}};
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int c = 0; c < 4; ++c) {
      const float* v = e.quadMesh.vertices.items + k * 20 + c * 5;
      EXPECT_EQ(v[0], st[c][0]);
      EXPECT_EQ(v[1], st[c][1]);
      EXPECT_EQ(v[2], want[c][0]) << "quad " << k << " corner " << c;
      EXPECT_EQ(v[3], want[c][1]) << "quad " << k << " corner " << c;
      EXPECT_EQ(v[4], want[c][2]) << "quad " << k << " corner " << c;
    }
  }
  for (int k = 7; k < 10; ++k) {
    const float* v = e.quadMesh.vertices.items + k * 20;
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_EQ(v[4], 0.0f);
    EXPECT_EQ(v[12], 1.0f);
    EXPECT_EQ(v[13], 1.0f);
  }
}

// A finished particle is still drawn, where it stopped.
TEST(FlakeEmitter, FinishedParticlesStillGetQuads) {
  FlakeEmitter e;
  e.wantedCount = 2;
  e.Update(0.0f);
  e.items[0].age = 3.0f;  // past the lifetime of 1
  e.items[1].age = -0.1f;
  Mat4 view;
  view.Identity();
  EXPECT_EQ(e.BuildQuads(view), 1);
  EXPECT_EQ(e.quadMesh.vertices.items[2], e.items[0].position.x - 5.0f);
}

TEST(FlakeEmitter, MeshFlakeMatrix) {
  MeshInstance instance;
  FlakeEmitter e;
  ShapeLikeFirstGroup(e);
  e.meshInstance = &instance;
  e.wantedCount = 2;
  SeedRandom(11u);
  e.Update(0.0f);
  // Mesh emitters have no quads.
  EXPECT_EQ(e.quadMesh.vertices.count, 0);
  e.items[1].rotation.Set(0.1f, 0.7f, -0.2f);
  const Mat4 view = SomeView();
  for (bool rotates : {true, false}) {
    e.rotates = rotates;
    Mat4 want = view;
    want.Translate(e.origin);
    want.Translate(e.items[1].position);
    if (rotates) {
      want.RotateX(0.1f);
      want.RotateY(0.7f);
      want.RotateZ(-0.2f);
    }
    Mat4 got;
    e.FlakeMatrix(view, 1, got);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got.m[i], want.m[i]) << (rotates ? "rotated " : "") << i;
  }
}

// Storage that cannot be had leaves an emitter without particles that stops
// asking; it can be given a count again later.
TEST(FlakeEmitter, FailedStorageLeavesNoParticles) {
  // 0: the particle storage fails; 1 and 2: the quad mesh's arrays.
  for (int successes : {0, 1, 2, 3}) {
    SCOPED_TRACE(successes);
    FlakeEmitter e;
    ShapeLikeFirstGroup(e);
    e.wantedCount = 4;
    e.Update(0.0f);
    ASSERT_EQ(e.count, 4);
    e.wantedCount = 9;
    platform::testing::FailAllocationAfter(successes);
    e.Update(0.0f);
    platform::testing::FailAllocationAfter(-1);
    EXPECT_EQ(e.count, 0);
    EXPECT_EQ(e.wantedCount, 0);
    Mat4 view;
    view.Identity();
    EXPECT_EQ(e.BuildQuads(view), 0);
    e.wantedCount = 9;
    e.Update(0.0f);
    EXPECT_EQ(e.count, 9);
    EXPECT_EQ(e.quadMesh.vertices.count, 9 * kQuadFloats);
  }
}

}  // namespace

namespace {

// How much of a fading flake shows: up from 0 over the first half second,
// down to 0 over the last, nothing outside its life.
TEST(FlakeFading, FadeFactorRampsAtBothEnds) {
  struct Case {
    float age, lifetime, factor;
  } cases[] = {
      {-0.1f, 9.0f, 0.0f}, {0.0f, 9.0f, 0.0f},  {0.125f, 9.0f, 0.25f}, {0.25f, 9.0f, 0.5f},
      {0.5f, 9.0f, 1.0f},  {4.0f, 9.0f, 1.0f},  {8.5f, 9.0f, 1.0f},    {8.75f, 9.0f, 0.5f},
      {9.0f, 9.0f, 0.0f},  {9.01f, 9.0f, 0.0f}, {0.3f, 0.6f, 0.6f},    {NAN, 9.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(FadeFactor(c.age, c.lifetime), c.factor, 1e-5f) << c.age << " of " << c.lifetime;
}

// A fading sprite group: its quads carry the colour, white with the factor
// as alpha (a byte), the corners exactly where a classic group puts them;
// flakes past their life get no quad. Turning fading on reshapes the quads
// at the next update without a random draw; the particles are the same.
TEST(FlakeFading, FadingQuadsCarryTheirShare) {
  FlakeEmitter classic, fading;
  for (FlakeEmitter* e : {&classic, &fading}) {
    ShapeLikeFirstGroup(*e);
    e->wantedCount = 4;
    SeedRandom(21u);
    e->Update(0.0f);
  }
  fading.fades = true;
  SeedRandom(99u);
  fading.Update(0.0f);
  const auto afterReshaping = DrawRandom();
  SeedRandom(99u);
  EXPECT_EQ(afterReshaping, DrawRandom()) << "reshaping draws nothing";
  EXPECT_EQ(fading.quadMesh.vertexFormat, VertexFormat::TexColorPosition);
  EXPECT_EQ(fading.quadMesh.vertices.count, 4 * 4 * 6);
  const float ages[4] = {0.25f, 5.0f, 11.75f, 12.5f};
  for (int i = 0; i < 4; ++i) classic.items[i].age = fading.items[i].age = ages[i];
  ASSERT_EQ(std::memcmp(classic.items, fading.items, 4 * sizeof(Particle)), 0);

  const Mat4 view = SomeView();
  EXPECT_EQ(classic.BuildQuads(view), 4) << "a finished classic flake is drawn";
  ASSERT_EQ(fading.BuildQuads(view), 3) << "a finished fading flake is not";
  const std::uint8_t alpha[3] = {128, 255, 128};
  for (int k = 0; k < 3; ++k) {
    for (int c = 0; c < 4; ++c) {
      const float* want = classic.quadMesh.vertices.items + k * 20 + c * 5;
      const float* got = fading.quadMesh.vertices.items + k * 24 + c * 6;
      EXPECT_EQ(got[0], want[0]);
      EXPECT_EQ(got[1], want[1]);
      EXPECT_EQ(got[3], want[2]) << "quad " << k << " corner " << c;
      EXPECT_EQ(got[4], want[3]);
      EXPECT_EQ(got[5], want[4]);
      std::uint8_t rgba[4];
      std::memcpy(rgba, &got[2], 4);
      EXPECT_EQ(rgba[0], 255);
      EXPECT_EQ(rgba[1], 255);
      EXPECT_EQ(rgba[2], 255);
      EXPECT_EQ(rgba[3], alpha[k]) << "quad " << k;
    }
  }
  // And back: classic quads again, every live flake drawn.
  fading.fades = false;
  fading.Update(0.0f);
  EXPECT_EQ(fading.quadMesh.vertexFormat, VertexFormat::TexPosition);
  EXPECT_EQ(fading.BuildQuads(view), 4);
}

}  // namespace
