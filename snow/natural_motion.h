#pragma once
// The natural motion of a flake group: every flake falls at its own steady
// speed through a slab of eye distances, sways sideways on a slow
// oscillation of its own (mesh flakes also tumble about all three axes),
// drifts with a wind shared by the whole snowfall, and enters and leaves only
// beyond the edges of the view: it is born just above the view (or put back
// beside it when the wind carries it out at a side) and born anew once it has
// fallen below it. Nothing is born, dies or fades inside the view.
//
// World frame as the scene's: x right, y away from the viewer, z up; the eye
// at (0, -50, 0) looking along +y, so a flake at world y lies y + 50 from it
// and the view there reaches (y + 50) x halfTanX across and x halfTanY up.
//
// Each natural particle keeps, in the classic record (76 bytes, as ever):
//   position      world position (the group's origin is 0)
//   velocity.z    minus its steady fall speed, world units a second
//   acceleration  its sway: amplitude (world units), rate (radians a
//                 second) and phase (radians, advanced every step)
//   rotation      tumble (mesh flakes show it): a tilt about x and about z
//                 swinging to and fro by up to 52 degrees, and a turn about
//                 y (the viewing direction)
//   spin          the rates of those: the two swings' (radians of phase a
//                 second) and the turn's
//   reserved      the phases of the two swings (0 and 2)
//   age           seconds since it was born
// All random numbers are draws of the calling thread's generator.
#include <cstdint>

#include "math/vec3.h"

struct Particle;

// Where and how one group's flakes fall.
struct NaturalFall {
  // Eye distances of the group's slab, world units (near > 0, far >= near).
  float nearDepth = 100.0f;
  float farDepth = 200.0f;
  // The view's half-width and half-height at unit distance.
  float halfTanX = 0.62f;
  float halfTanY = 0.47f;
  // World units beyond the view's edges where flakes enter and leave: the
  // flake's own half-size and a little more.
  float margin = 6.0f;
  // Steady fall speed, world units a second.
  float speedMin = 30.0f;
  float speedMax = 45.0f;
  // Sway amplitude as a share of the view's half-height at the flake's
  // distance (so that it looks the same near and far), and its rate.
  float swayMin = 0.05f;
  float swayMax = 0.1f;
  float swayRateMin = 0.8f;
  float swayRateMax = 1.6f;
  // Tumble rates about each axis, radians a second, either way (0: none).
  float tumbleMin = 0.0f;
  float tumbleMax = 0.0f;
};

// A fresh natural flake in `p`: anywhere in the view's slab with the density
// the steady fall keeps (`entering` false, as when the snowfall starts), or
// just above the view, entering as the steady fall feeds it. Age 0.
void PlaceNaturalFlake(const NaturalFall& fall, bool entering, Particle& p);

// Moves every flake of `particles` on by dt seconds with `wind` (world units
// a second, shared by all groups): the sway, the fall, the tumble when
// `tumbles`; a flake that has left the view below is born again above it,
// one carried out at a side is put back beyond the other side.
void StepNaturalFlakes(const NaturalFall& fall, const Vec3& wind, bool tumbles, float dt, Particle* particles,
                       std::int32_t count);

// The wind shared by the snowfall `seconds` into it: a slow, gentle sideways
// drift that changes over tens of seconds, scaled by `scale`.
Vec3 NaturalWind(double seconds, float scale);
