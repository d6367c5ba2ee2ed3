#include "snow/lean_frame.h"

#include <cmath>

bool GreyImage(const Texture& texture) {
  const std::uint32_t bytes = texture.PixelBytes();
  const auto depth = static_cast<std::uint32_t>(texture.bytesPerPixel);
  if (bytes == 0 || (depth != 3 && depth != 4)) return false;
  for (std::uint32_t i = 0; i < bytes; i += depth) {
    const std::uint8_t* p = texture.pixels + i;
    if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

namespace {

// first..last: the span of texels that are not black along one axis (first
// above last when all are black). Its trimmed span in texture coordinates:
// the whole side unless a black texel lies beyond it at both ends.
void TrimAxis(std::int32_t first, std::int32_t last, std::int32_t size, float& from, float& to) {
  from = 0.0f;
  to = 1.0f;
  if (first > last) return;
  // A margin of one texel on each side, and the black texel beyond each
  // margin that the filter of a repeating texture reaches round to.
  if (first < 1 || last > size - 2) return;
  const auto side = static_cast<float>(size);
  from = static_cast<float>(first - 1) / side;
  to = static_cast<float>(last + 2) / side;
}

}  // namespace

QuadTrim NonBlackTrim(const Texture& texture) {
  QuadTrim trim;
  if (texture.bytesPerPixel != 3 || texture.PixelBytes() == 0) return trim;
  const std::int32_t w = texture.width;
  const std::int32_t h = texture.height;
  std::int32_t left = w, right = -1, bottom = h, top = -1;
  for (std::int32_t row = 0; row < h; ++row) {
    const std::uint8_t* p = texture.pixels + static_cast<std::size_t>(row) * w * 3;
    for (std::int32_t col = 0; col < w; ++col, p += 3) {
      if ((p[0] | p[1] | p[2]) == 0) continue;
      if (col < left) left = col;
      if (col > right) right = col;
      if (row < bottom) bottom = row;
      if (row > top) top = row;
    }
  }
  // All black: nothing shows, and nothing is gained by a quad of no size.
  if (right < 0) return trim;
  TrimAxis(left, right, w, trim.s0, trim.s1);
  TrimAxis(bottom, top, h, trim.t0, trim.t1);
  return trim;
}

bool DepthSlices::NextFrame(RenderDevice& device) {
  std::int32_t shown[4];
  device.ViewportInForce(shown);
  if (shown[2] != size_[0] || shown[3] != size_[1]) {
    size_[0] = shown[2];
    size_[1] = shown[3];
    next_ = 0;
  }
  const int slice = next_;
  next_ = (next_ + 1) % kDepthSlices;
  const float step = 1.0f / static_cast<float>(kDepthSlices);
  device.SetDepthRange(static_cast<float>(kDepthSlices - 1 - slice) * step,
                       static_cast<float>(kDepthSlices - slice) * step);
  return slice == 0;
}

bool DecalHidesLighting(const RenderDevice& device, const Texture* texture) {
  if (!texture || texture->bytesPerPixel != 3) return false;
  return device.TextureReady(*texture) || TextureUploadable(*texture);
}

bool MeshBatch::Takes(const Mesh& mesh) {
  const VertexLayout layout = VertexLayoutOf(mesh.vertexFormat);
  return mesh.primitiveType == PrimitiveType::Triangles && layout.normal >= 0 && layout.position >= 0 &&
         mesh.vertices.items && mesh.indices.items && mesh.vertices.count >= 0 && mesh.indices.count >= 0;
}

bool MeshBatch::Begin(const Mesh& mesh, std::int32_t flakes) {
  batch_.vertices.count = 0;
  batch_.indices.count = 0;
  batch_.vertexFormat = VertexFormat::None;
  flakes_ = 0;
  if (!Takes(mesh) || flakes < 0) return false;
  const VertexLayout layout = VertexLayoutOf(mesh.vertexFormat);
  const std::int64_t vertices = mesh.vertices.count / layout.floats;
  // Indices past the mesh's vertices would reach into another flake's.
  for (std::int32_t i = 0; i < mesh.indices.count; ++i) {
    if (mesh.indices.items[i] >= static_cast<std::uint64_t>(vertices)) return false;
  }
  const std::int64_t floats = vertices * 5 * flakes;
  const std::int64_t indices = static_cast<std::int64_t>(mesh.indices.count) * flakes;
  // Every index of the batch must stay below 2^32 and fit the arrays' counts.
  constexpr std::int64_t kMostElements = 1 << 26;
  if (floats > kMostElements || indices > kMostElements) return false;
  if (batch_.vertices.capacity < floats) batch_.vertices.Resize(static_cast<std::int32_t>(floats), false);
  if (batch_.indices.capacity < indices) batch_.indices.Resize(static_cast<std::int32_t>(indices), false);
  if (batch_.vertices.capacity < floats || batch_.indices.capacity < indices) return false;
  batch_.vertexFormat = VertexFormat::TexPosition;
  batch_.primitiveType = PrimitiveType::Triangles;
  return true;
}

bool MeshBatch::Add(const Mesh& mesh, const Mat4& flake, float size) {
  if (!Takes(mesh) || batch_.vertexFormat != VertexFormat::TexPosition) return false;
  const VertexLayout layout = VertexLayoutOf(mesh.vertexFormat);
  const std::int32_t vertices = mesh.vertices.count / layout.floats;
  const std::int32_t first = batch_.vertices.count / 5;
  if (batch_.vertices.count + 5 * vertices > batch_.vertices.capacity ||
      batch_.indices.count + mesh.indices.count > batch_.indices.capacity) {
    return false;
  }
  float normal[9];
  NormalMatrix(flake, normal);
  // The centre a shrinking flake shrinks about: the matrix's last column.
  const float cx = flake.m[12], cy = flake.m[13], cz = flake.m[14];
  float* out = batch_.vertices.items + batch_.vertices.count;
  for (std::int32_t v = 0; v < vertices; ++v) {
    const float* in = mesh.vertices.items + static_cast<std::size_t>(v) * layout.floats;
    const float px = in[layout.position], py = in[layout.position + 1], pz = in[layout.position + 2];
    const float ex = flake.At(0, 0) * px + flake.At(0, 1) * py + flake.At(0, 2) * pz + flake.At(0, 3);
    const float ey = flake.At(1, 0) * px + flake.At(1, 1) * py + flake.At(1, 2) * pz + flake.At(1, 3);
    const float ez = flake.At(2, 0) * px + flake.At(2, 1) * py + flake.At(2, 2) * pz + flake.At(2, 3);
    const float mx = in[layout.normal], my = in[layout.normal + 1], mz = in[layout.normal + 2];
    const float nx = normal[0] * mx + normal[3] * my + normal[6] * mz;
    const float ny = normal[1] * mx + normal[4] * my + normal[7] * mz;
    const float nz = normal[2] * mx + normal[5] * my + normal[8] * mz;
    // OpenGL's sphere map: u the unit vector to the vertex, r its reflection
    // about the normal.
    const float length = std::sqrt(ex * ex + ey * ey + ez * ez);
    const float inv = length > 0.0f ? 1.0f / length : 0.0f;
    const float ux = ex * inv, uy = ey * inv, uz = ez * inv;
    const float d = 2.0f * (nx * ux + ny * uy + nz * uz);
    const float rx = ux - nx * d, ry = uy - ny * d, rz = uz - nz * d;
    float m = 2.0f * std::sqrt(rx * rx + ry * ry + (rz + 1.0f) * (rz + 1.0f));
    if (!(m > 1e-20f)) m = 1e-20f;
    out[0] = rx / m + 0.5f;
    out[1] = ry / m + 0.5f;
    if (size >= 1.0f) {
      out[2] = ex;
      out[3] = ey;
      out[4] = ez;
    } else {
      out[2] = cx + (ex - cx) * size;
      out[3] = cy + (ey - cy) * size;
      out[4] = cz + (ez - cz) * size;
    }
    out += 5;
  }
  std::uint32_t* indices = batch_.indices.items + batch_.indices.count;
  for (std::int32_t i = 0; i < mesh.indices.count; ++i) {
    indices[i] = mesh.indices.items[i] + static_cast<std::uint32_t>(first);
  }
  batch_.vertices.count += 5 * vertices;
  batch_.indices.count += mesh.indices.count;
  ++flakes_;
  return true;
}

void MeshBatch::Draw(RenderDevice& device) {
  if (flakes_ == 0) return;
  const Mat4 identity = IdentityMatrix();
  device.LoadMatrix(&identity);
  device.DisableSphereMap();
  device.DrawMesh(&batch_);
  device.EnableSphereMap();
}
