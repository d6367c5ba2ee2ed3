// Which renderers count as software ones (no smooth edges with Automatic),
// and llvmpipe's rasteriser threads.
#include "render/renderer_rule.h"

#include <gtest/gtest.h>

namespace {

using render::AcceleratedAnswer;

TEST(RendererRule, SoftwareRenderersFromTheirStringsAndTheQuery) {
  const struct {
    const char* renderer;
    const char* vendor;
    AcceleratedAnswer answer;
    bool software;
  } cases[] = {
      // Mesa's software rasterisers, by GL_RENDERER or the query's device string.
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa/X.org", AcceleratedAnswer::No, true},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa/X.org", AcceleratedAnswer::Unknown, true},
      {"LLVMPIPE (LLVM 11.0.0, 128 bits)", "VMware, Inc.", AcceleratedAnswer::Unknown, true},
      {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", "Collabora Ltd", AcceleratedAnswer::Unknown, true},
      {"softpipe", "VMware, Inc.", AcceleratedAnswer::Unknown, true},
      {"Software Rasterizer", "Mesa Project", AcceleratedAnswer::Unknown, true},
      {"Mesa X11", "Brian Paul", AcceleratedAnswer::Unknown, true},
      {"Mesa OffScreen", "Brian Paul", AcceleratedAnswer::Unknown, true},
      // SwiftShader, alone and behind ANGLE.
      {"Google SwiftShader", "Google Inc.", AcceleratedAnswer::Unknown, true},
      {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)",
       "Google Inc. (Google)", AcceleratedAnswer::Unknown, true},
      // Windows' own OpenGL 1.1 and its software Direct3D device.
      {"GDI Generic", "Microsoft Corporation", AcceleratedAnswer::Unknown, true},
      {"D3D12 (Microsoft Basic Render Driver)", "Microsoft Corporation", AcceleratedAnswer::Unknown, true},
      // Whatever the query reports as not accelerated.
      {"Some Future Renderer", "Somebody", AcceleratedAnswer::No, true},
      // Graphics cards and virtual ones that draw on the host's card.
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Intel", AcceleratedAnswer::Yes, false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", "AMD", AcceleratedAnswer::Yes, false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "NVIDIA Corporation", AcceleratedAnswer::Unknown, false},
      {"virgl (Intel(R) UHD Graphics 620 (KBL GT2))", "Mesa/X.org", AcceleratedAnswer::Yes, false},
      {"SVGA3D; build: RELEASE;  LLVM;", "VMware, Inc.", AcceleratedAnswer::Unknown, false},
      // The strings win over a query that claims acceleration for llvmpipe.
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa/X.org", AcceleratedAnswer::Yes, true},
      // Nothing known: not a software renderer by any sign.
      {"", "", AcceleratedAnswer::Unknown, false},
      {nullptr, nullptr, AcceleratedAnswer::Unknown, false},
      {nullptr, nullptr, AcceleratedAnswer::No, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render::IsSoftwareRenderer(c.renderer, c.vendor, c.answer), c.software)
        << (c.renderer ? c.renderer : "(null)") << " / " << (c.vendor ? c.vendor : "(null)") << " / "
        << static_cast<int>(c.answer);
  }
  render::RendererFacts facts;
  facts.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
  EXPECT_TRUE(facts.Software());
  facts.renderer = "NVIDIA GeForce RTX 3060/PCIe/SSE2";
  EXPECT_FALSE(facts.Software());
}

TEST(RendererRule, RasteriserThreadsForLlvmpipeOnly) {
  const char* const llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
  const struct {
    const char* current;  // LP_NUM_THREADS as found; null: unset
    const char* renderer;
    render::FrameWork frame;  // width, height, samples, small and big levels, lean
    int cores;
    int set;  // -1: left alone
  } cases[] = {
      // A value the user set is never overridden, whatever it is.
      {"15", llvmpipe, {1920, 1080, 1, 3, 3}, 15, -1},
      {"0", llvmpipe, {1920, 1080, 1, 3, 3}, 15, -1},
      {"", llvmpipe, {1920, 1080, 1, 3, 3}, 15, -1},
      {"lots", llvmpipe, {3840, 2160, 1, 3, 3}, 15, -1},
      // Other renderers never read it.
      {nullptr, "softpipe", {1920, 1080, 1, 3, 3}, 15, -1},
      {nullptr, "NVIDIA GeForce RTX 3060/PCIe/SSE2", {1920, 1080, 1, 3, 3}, 15, -1},
      {nullptr, "", {1920, 1080, 1, 3, 3}, 15, -1},
      {nullptr, nullptr, {1920, 1080, 1, 3, 3}, 15, -1},
      // llvmpipe, unset, the default levels: by the frame's size.
      {nullptr, llvmpipe, {152, 112, 1, 3, 3}, 15, 0},
      {nullptr, llvmpipe, {640, 480, 1, 3, 3}, 15, 0},
      {nullptr, llvmpipe, {641, 480, 1, 3, 3}, 15, 1},
      {nullptr, llvmpipe, {1280, 1024, 1, 3, 3}, 15, 1},
      {nullptr, llvmpipe, {1920, 1080, 1, 3, 3}, 15, 2},
      {nullptr, llvmpipe, {1920, 1200, 1, 3, 3}, 15, 2},
      {nullptr, llvmpipe, {2560, 1440, 1, 3, 3}, 15, 4},
      {nullptr, llvmpipe, {3840, 2160, 1, 3, 3}, 15, 6},
      {nullptr, llvmpipe, {7680, 2160, 1, 3, 3}, 15, 6},
      // The flakes' levels: "A bunch" needs three at 1920 x 1080, none one.
      {nullptr, llvmpipe, {1920, 1080, 1, 5, 5}, 15, 3},
      {nullptr, llvmpipe, {1920, 1080, 1, 0, 0}, 15, 1},
      {nullptr, llvmpipe, {1280, 1024, 1, 5, 5}, 15, 2},
      {nullptr, llvmpipe, {1920, 1080, 1, 9, -4}, 15, 2},
      // The lean frame (the default choices): one thread holds 1920 x 1080,
      // two "A bunch"; an empty frame asks what the full one's does.
      {nullptr, llvmpipe, {1920, 1080, 1, 3, 3, true}, 15, 1},
      {nullptr, llvmpipe, {1920, 1200, 1, 3, 3, true}, 15, 2},
      {nullptr, llvmpipe, {1920, 1080, 1, 5, 5, true}, 15, 2},
      {nullptr, llvmpipe, {1920, 1080, 1, 0, 0, true}, 15, 1},
      {nullptr, llvmpipe, {1280, 1024, 1, 3, 3, true}, 15, 1},
      {nullptr, llvmpipe, {3840, 2160, 1, 3, 3, true}, 15, 6},
      // Smooth edges asked for on llvmpipe: every sample counts.
      {nullptr, llvmpipe, {1920, 1080, 4, 3, 3}, 15, 6},
      {nullptr, llvmpipe, {1280, 720, 4, 3, 3}, 15, 4},
      {nullptr, llvmpipe, {640, 480, 4, 3, 3}, 15, 1},
      {nullptr, llvmpipe, {640, 480, 0, 3, 3}, 15, 0},
      // Never more than the processors; none beside the drawing thread on one.
      {nullptr, llvmpipe, {3840, 2160, 1, 3, 3}, 4, 4},
      {nullptr, llvmpipe, {1920, 1080, 1, 3, 3}, 2, 2},
      // The frames frostel's program test draws, on a machine of 2 and of 16.
      {nullptr, llvmpipe, {1280, 720, 4, 3, 3}, 2, 2},
      {nullptr, llvmpipe, {1280, 720, 4, 3, 3}, 16, 4},
      {nullptr, llvmpipe, {1280, 720, 1, 3, 3}, 2, 1},
      {nullptr, llvmpipe, {1280, 720, 1, 3, 3}, 16, 1},
      {nullptr, llvmpipe, {1920, 1080, 1, 3, 3}, 16, 2},
      {nullptr, llvmpipe, {3840, 2160, 1, 3, 3}, 2, 2},
      {nullptr, llvmpipe, {3840, 2160, 1, 3, 3}, 16, 6},
      {nullptr, llvmpipe, {320, 200, 1, 3, 3}, 2, 0},
      {nullptr, llvmpipe, {1920, 1080, 1, 3, 3}, 1, 0},
      {nullptr, llvmpipe, {1920, 1080, 1, 3, 3}, 0, 0},
      // No size known (a window without area) or an absurd one: the smallest.
      {nullptr, llvmpipe, {0, 0, 1, 3, 3}, 15, 0},
      {nullptr, llvmpipe, {-5, 1080, 1, 3, 3}, 15, 0},
      {nullptr, llvmpipe, {1LL << 40, 1LL << 40, 1, 3, 3}, 15, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render::LlvmpipeThreadsToSet(c.current, c.renderer, c.frame, c.cores), c.set)
        << (c.current ? c.current : "(unset)") << ", " << (c.renderer ? c.renderer : "(null)") << ", " << c.frame.width
        << " x " << c.frame.height << " x " << c.frame.samples << " samples, levels " << c.frame.smallLevel << "/"
        << c.frame.bigLevel << ", " << c.cores << " cores";
  }
}

}  // namespace
