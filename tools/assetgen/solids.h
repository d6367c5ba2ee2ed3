#pragma once
// The solid flakes: flat, closed six-armed slabs lying in the x-z plane, two
// units thick in y, every vertex shared by all the triangles around it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Solid {
  // Per vertex: position and unit normal (the angle-weighted mean of the
  // normals of the triangles around it).
  std::vector<std::array<double, 3>> positions;
  std::vector<std::array<double, 3>> normals;
  // Counter-clockwise seen from outside.
  std::vector<std::array<std::uint32_t, 3>> triangles;
  std::vector<std::array<double, 3>> faceNormals;
};

// The four solids by resource name: "SNOWFLAKE9.MSH", "SF10.MSH",
// "SF14.MSH", "SF15.MSH". False for another name.
bool BuildSolid(const std::string& name, Solid* solid, std::string* error);

}  // namespace assetgen
