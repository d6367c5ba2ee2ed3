#include "snow/flake_emitter.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "math/random.h"

namespace {

// The unit square every quad starts as: (s, t, x, y, z) per corner.
constexpr float kUnitQuad[kQuadFloats] = {
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f,  //
    1.0f, 0.0f, 1.0f, 0.0f, 0.0f,  //
    1.0f, 1.0f, 1.0f, 1.0f, 0.0f,  //
    0.0f, 1.0f, 0.0f, 1.0f, 0.0f,
};

// The colour of a fading flake's corners: white, and how much of it shows
// as alpha.
float CornerColour(float factor) {
  const std::uint8_t rgba[4] = {255, 255, 255, static_cast<std::uint8_t>(factor * 255.0f + 0.5f)};
  float packed;
  std::memcpy(&packed, rgba, sizeof(packed));
  return packed;
}

}  // namespace

float FadeFactor(float age, float lifetime) {
  if (!(age >= 0.0f) || !(age <= lifetime)) return 0.0f;
  const float in = age / kFadeSeconds;
  const float out = (lifetime - age) / kFadeSeconds;
  const float f = in < out ? in : out;
  return f < 1.0f ? f : 1.0f;
}

void FlakeEmitter::Spawn(std::int32_t index) {
  if (index < 0 || index >= count) return;
  Particle& p = items[index];
  p.age = 0.0f;
  p.position.RandomInRange(spawnExtent.Negated(), spawnExtent);
  p.velocity.RandomInRange(velocityMin, velocityMax);
  if (rotates) {
    p.rotation.RandomInRange(rotationMin, rotationMax);
    p.spin.RandomInRange(spinMin, spinMax);
  }
  if (accelerates) p.acceleration.RandomInRange(accelerationMin, accelerationMax);
}

bool FlakeEmitter::RebuildQuads(std::int32_t n) {
  if (ShapeQuads(quadMesh, n, QuadFormat()) != kSuccess) return false;
  float* v = quadMesh.vertices.items;
  if (fades) {
    // (s, t, colour, x, y, z) per corner.
    const float opaque = CornerColour(1.0f);
    for (std::int32_t c = 0; c < 4 * n; ++c) {
      const float* unit = kUnitQuad + (c % 4) * 5;
      float* corner = v + c * 6;
      corner[2] = opaque;
      corner[3] = unit[2];
      corner[4] = unit[3];
      corner[5] = unit[4];
    }
  } else {
    for (std::int32_t j = 0; j < n; ++j) {
      for (std::int32_t f = 0; f < kQuadFloats; ++f) v[j * kQuadFloats + f] = kUnitQuad[f];
    }
  }
  WriteTexCoords(n);
  // Never drawn; the quads face the viewer.
  float* normal = quadMesh.faceNormals.items;
  for (std::int32_t j = 0; j < quadMesh.faceNormals.count; j += 3) {
    normal[j] = 0.0f;
    normal[j + 1] = 0.0f;
    normal[j + 2] = 1.0f;
  }
  return true;
}

void FlakeEmitter::WriteTexCoords(std::int32_t n) {
  const std::int32_t cornerFloats = FloatsPerVertex(quadMesh.vertexFormat);
  if (cornerFloats < 5 || !quadMesh.vertices.items) return;
  const std::int32_t room = quadMesh.vertices.count / (4 * cornerFloats);
  if (n > room) n = room;
  float* v = quadMesh.vertices.items;
  for (std::int32_t c = 0; c < 4 * n; ++c) {
    const float* unit = kUnitQuad + (c % 4) * 5;
    float* corner = v + c * cornerFloats;
    corner[0] = unit[0] == 0.0f ? trim_.s0 : trim_.s1;
    corner[1] = unit[1] == 0.0f ? trim_.t0 : trim_.t1;
  }
}

void FlakeEmitter::TrimQuads(const QuadTrim& trim) {
  trim_ = trim;
  if (!meshInstance) WriteTexCoords(count);
}

void FlakeEmitter::Update(float dt) {
  if (wantedCount < 0) wantedCount = 0;
  const bool reshape = !meshInstance && count > 0 && quadMesh.vertexFormat != QuadFormat();
  if (count != wantedCount || reshape) {
    const std::int32_t oldCount = count;
    Resize(wantedCount, true);
    bool held = capacity == wantedCount;
    if (held && !meshInstance && wantedCount > 0) held = RebuildQuads(wantedCount);
    if (!held) {
      Release();
      wantedCount = 0;
    }
    count = capacity;
    for (std::int32_t i = oldCount; i < count; ++i) {
      // New storage is uninitialised; start from zeros so that the fields a
      // spawn does not draw (reserved, and rotation and spin when not
      // rotating) hold no stray bytes.
      std::memset(static_cast<void*>(&items[i]), 0, sizeof(Particle));
      if (natural) {
        PlaceNaturalFlake(fall, false, items[i]);
        continue;
      }
      Spawn(i);
      // The waiting delay, in [-lifetime, 0). Formed in double precision:
      // in float the last draw's fraction rounds to exactly 1 and the delay
      // to 0, which would draw the particle at once.
      const double fraction = static_cast<double>(DrawRandom()) * static_cast<double>(RandomScale);
      const double life = static_cast<double>(lifetime);
      items[i].age = static_cast<float>(-life + life * fraction);
    }
  }

  if (natural) {
    StepNaturalFlakes(fall, wind, rotates, dt, items, count);
    return;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    Particle& p = items[i];
    const float a = p.age;
    if (a < 0.0f) {
      p.age = a + dt;
    } else if (a <= lifetime) {
      p.age = a + dt;
      p.position.Add(Scaled(p.velocity, dt));
      if (accelerates) p.velocity.Add(Scaled(p.acceleration, dt));
      if (rotates) p.rotation.Add(Scaled(p.spin, dt));
    } else if (respawns) {
      Spawn(i);
    }
  }
}

std::int32_t FlakeEmitter::BuildQuads(const Mat4& view) {
  std::int32_t culled = 0;
  return BuildQuadsIn(view, nullptr, culled);
}

std::int32_t FlakeEmitter::BuildQuads(const Mat4& view, const ViewVolume& eyeVolume, std::int32_t& culled) {
  return BuildQuadsIn(view, &eyeVolume, culled);
}

std::int32_t FlakeEmitter::BuildQuadsIn(const Mat4& view, const ViewVolume* eyeVolume, std::int32_t& culled) {
  Mat4 m = view;
  m.Translate(origin);
  // Quads of the other layout wait for the next Update to reshape them.
  const bool coloured = quadMesh.vertexFormat == VertexFormat::TexColorPosition;
  if (coloured != fades) return 0;
  const std::int32_t cornerFloats = coloured ? 6 : 5;
  const std::int32_t positionOffset = coloured ? 3 : 2;
  const std::int32_t quadFloats = 4 * cornerFloats;
  // Quads the mesh holds: never write past them, whatever the count.
  const std::int32_t room = quadMesh.vertices.items ? quadMesh.vertices.count / quadFloats : 0;
  const float h = halfSize;
  // The corners' offsets from the flake's centre: -h and h for the whole
  // square (-h + 2h x 0 and -h + 2h x 1 are those to the bit).
  const float x0 = -h + 2.0f * h * trim_.s0;
  const float x1 = -h + 2.0f * h * trim_.s1;
  const float y0 = -h + 2.0f * h * trim_.t0;
  const float y1 = -h + 2.0f * h * trim_.t1;
  float* v = quadMesh.vertices.items;
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < count && k < room; ++i) {
    const Particle& p = items[i];
    if (!(p.age >= 0.0f)) continue;
    const float shown = fades ? FadeFactor(p.age, lifetime) : 1.0f;
    if (!(shown > 0.0f)) continue;
    // The eye-space position is TransformPoint of the origin by
    // m x T(position): the last column of that product over its w. Written
    // out with the same sums as Multiply and TransformPoint, so the result is
    // the same to the bit, at a fraction of the cost.
    const Vec3& q = p.position;
    float column[4];
    for (int r = 0; r < 4; ++r) {
      column[r] = m.At(r, 0) * q.x + m.At(r, 1) * q.y + m.At(r, 2) * q.z + m.At(r, 3);
    }
    const float inv = 1.0f / column[3];
    const float ex = column[0] * inv;
    const float ey = column[1] * inv;
    const float ez = column[2] * inv;
    // The quad's corners span exactly this flat box.
    if (eyeVolume && eyeVolume->BoxOutside(Vec3{ex - h, ey - h, ez}, Vec3{ex + h, ey + h, ez})) {
      ++culled;
      continue;
    }
    float* quad = v + k * quadFloats;
    float* corner = quad + positionOffset;
    corner[0] = ex + x0;
    corner[1] = ey + y0;
    corner[2] = ez;
    corner += cornerFloats;
    corner[0] = ex + x1;
    corner[1] = ey + y0;
    corner[2] = ez;
    corner += cornerFloats;
    corner[0] = ex + x1;
    corner[1] = ey + y1;
    corner[2] = ez;
    corner += cornerFloats;
    corner[0] = ex + x0;
    corner[1] = ey + y1;
    corner[2] = ez;
    if (coloured) {
      const float colour = CornerColour(shown);
      for (int c = 0; c < 4; ++c) quad[c * cornerFloats + 2] = colour;
    }
    ++k;
  }
  return k;
}

void FlakeEmitter::FlakeMatrix(const Mat4& view, std::int32_t index, Mat4& out) const {
  out = view;
  out.Translate(origin);
  if (index < 0 || index >= count) return;
  const Particle& p = items[index];
  out.Translate(p.position);
  if (rotates) {
    out.RotateX(p.rotation.x);
    out.RotateY(p.rotation.y);
    out.RotateZ(p.rotation.z);
  }
}

float FlakeEmitter::MeshRadius() {
  const Mesh* mesh = meshInstance ? meshInstance->mesh : nullptr;
  if (!mesh) return std::numeric_limits<float>::infinity();
  const std::int32_t format = static_cast<std::int32_t>(mesh->vertexFormat);
  if (mesh->vertices.items == radiusVertices_ && mesh->vertices.count == radiusFloats_ && format == radiusFormat_) {
    return radius_;
  }
  radiusVertices_ = mesh->vertices.items;
  radiusFloats_ = mesh->vertices.count;
  radiusFormat_ = format;
  // The position is the last three floats of every interleaved vertex.
  const std::int32_t floats = FloatsPerVertex(mesh->vertexFormat);
  if (floats < 3 || !mesh->vertices.items || mesh->vertices.count < 0) {
    radius_ = std::numeric_limits<float>::infinity();
    return radius_;
  }
  // A vertex that is not finite makes the sphere infinite: never culled.
  double largest = 0.0;
  const std::int32_t vertices = mesh->vertices.count / floats;
  for (std::int32_t v = 0; v < vertices; ++v) {
    const float* q = mesh->vertices.items + static_cast<std::int64_t>(v) * floats + (floats - 3);
    const double x = q[0], y = q[1], z = q[2];
    const double squared = x * x + y * y + z * z;
    if (!std::isfinite(squared)) {
      largest = HUGE_VAL;
      break;
    }
    if (squared > largest) largest = squared;
  }
  // Rounded up, so that the float sphere holds every vertex.
  const double r = std::sqrt(largest);
  radius_ = static_cast<float>(r);
  if (static_cast<double>(radius_) < r) radius_ = std::nextafter(radius_, HUGE_VALF);
  return radius_;
}
