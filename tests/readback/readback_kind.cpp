/*
 * Wraps the WGL context kind: calls are forwarded to it, and files are written around them.
 * Creating a context records its properties, Swap saves every n-th frame before it is shown, and
 * Release writes the timing and restarts the count. The GL reads use the context current on the
 * calling thread, so Swap must run where the drawing happens. Only lastWritten is meant for other
 * threads.
 */
#include "tests/readback/readback_kind.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/win32/wgl_context.h"

namespace readback {
namespace {

class ReadbackKind final : public render::GLContextKind {
 public:
  // Values below 1 become 1, since Swap divides by every_.
  ReadbackKind(const char* folder, const char* prefix, int every)
      : folder_(folder), prefix_(prefix), every_(every < 1 ? 1 : every) {}

  render::GLContextKind& Wgl() { return render::WglKind(); }

  ResultCode Create(void* window, std::uint8_t depthBits, render::GLContextHandles& out) override {
    // Described queries the current context, so creation has to come first.
    return Described(Wgl().Create(window, depthBits, out));
  }
  ResultCode CreateMultisampled(void* window, std::uint8_t depthBits, int samples,
                                render::GLContextHandles& out) override {
    return Described(Wgl().CreateMultisampled(window, depthBits, samples, out));
  }
  ResultCode CreateMultisampledIfAccelerated(void* window, std::uint8_t depthBits, int samples,
                                             render::GLContextHandles& out) override {
    return Described(Wgl().CreateMultisampledIfAccelerated(window, depthBits, samples, out));
  }
  void ClientSize(void* window, std::int32_t& width, std::int32_t& height) override {
    Wgl().ClientSize(window, width, height);
  }
  bool SetSwapInterval(void* window, void* deviceContext, int interval) override {
    return Wgl().SetSwapInterval(window, deviceContext, interval);
  }
  double RefreshRate(void* window, void* deviceContext) override { return Wgl().RefreshRate(window, deviceContext); }

  // The frame is read before the real swap, because the back buffer's content is undefined
  // afterwards. With every_ 15, frames 0, 15 and 30 are written; the first one always qualifies.
  void Swap(void* window, void* deviceContext) override {
    const DWORD now = GetTickCount();
    if (swaps_ == 0) first_ = now;
    last_ = now;
    if (swaps_ % every_ == 0) WriteFrame(window, swaps_);
    ++swaps_;
    Wgl().Swap(window, deviceContext);
  }

  // Atomic because the drawing thread stores it while LastWrittenFrame may load it from another.
  std::atomic<long> lastWritten{-1};

  // Three swaps at ticks 1000, 1016 and 1032 give 32 milliseconds. With no swaps the time is 0, as
  // first_ and last_ may be left from an earlier context. Resetting swaps_ makes the next context
  // number its frames from 0 again, replacing files of the same name.
  void Release(void* window, void* deviceContext, void* glContext) override {
    Wgl().Release(window, deviceContext, glContext);
    char text[96];
    std::snprintf(text, sizeof(text), "swaps %ld milliseconds %lu released %lu\n", swaps_,
                  static_cast<unsigned long>(swaps_ ? last_ - first_ : 0), static_cast<unsigned long>(GetTickCount()));
    WriteFile(Path("stats.txt"), text, std::strlen(text));
    swaps_ = 0;
  }

 private:
  std::string folder_;
  std::string prefix_;
  long every_;
  long swaps_ = 0;
  DWORD first_ = 0;
  DWORD last_ = 0;
  // Kept between frames, like file_, so that their storage is reused.
  std::vector<unsigned char> pixels_;
  std::vector<unsigned char> file_;

  std::string Path(const char* name) const { return folder_ + "\\" + prefix_ + "-" + name; }

  // What the context made has, as the context itself tells it, and the
  // rasteriser threads asked for: <prefix>-context.txt.
  ResultCode Described(ResultCode created) {
    // After a failure there is no new context to ask, so the code goes back unchanged.
    if (created != kSuccess) return created;
    GLint samples = 0, buffers = 0, stencil = 0, depth = 0;
    glGetIntegerv(GL_SAMPLES_ARB, &samples);
    glGetIntegerv(GL_SAMPLE_BUFFERS_ARB, &buffers);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    // glGetString can return null, which %s must not be given; hence the empty strings below.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const char* threads = std::getenv("LP_NUM_THREADS");
    char text[512];
    std::snprintf(text, sizeof(text),
                  "samples %d\nsample_buffers %d\nstencil %d\ndepth %d\nrenderer %s\nvendor %s\nLP_NUM_THREADS %s\n",
                  static_cast<int>(samples), static_cast<int>(buffers), static_cast<int>(stencil),
                  static_cast<int>(depth), renderer ? renderer : "", vendor ? vendor : "", threads ? threads : "unset");
    WriteFile(Path("context.txt"), text, std::strlen(text));
    return created;
  }

  // Failure is silent: the partial file is deleted and an earlier file at path stays as it was.
  void WriteFile(const std::string& path, const void* data, std::size_t size) {
    const std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose comes first in the condition so that the file is closed even after a short write;
    // Windows would not delete or rename it while open. Its result counts because it flushes the
    // last bytes.
    if (std::fclose(f) != 0 || !ok) {
      DeleteFileA(temporary.c_str());
      return;
    }
    MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  }

  void WriteFrame(void* window, long number) {
    std::int32_t width = 0, height = 0;
    Wgl().ClientSize(window, width, height);
    // A window without area, or one above 8192 on a side, is skipped and lastWritten keeps its
    // value.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return;
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    pixels_.resize(row * static_cast<std::size_t>(height));
    // The default alignment of 4 pads rows: a width of 5 needs 15 bytes but would take 16, running
    // past the end of pixels_.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
    char header[64];
    const int headerSize =
        std::snprintf(header, sizeof(header), "P6\n%d %d\n255\n", static_cast<int>(width), static_cast<int>(height));
    file_.assign(header, header + headerSize);
    // OpenGL's rows run bottom to top; the file's top to bottom.
    for (std::int32_t y = height - 1; y >= 0; --y) {
      const unsigned char* begin = pixels_.data() + row * static_cast<std::size_t>(y);
      file_.insert(file_.end(), begin, begin + row);
    }
    char name[32];
    std::snprintf(name, sizeof(name), "%06ld.ppm", number);
    WriteFile(Path(name), file_.data(), file_.size());
    // Stored after WriteFile returns, so a polling thread does not see the number while the file
    // is still being written.
    lastWritten.store(number);
  }
};

}  // namespace

// No pointer is kept here, so the object's lifetime is up to the caller.
render::GLContextKind* MakeReadbackKind(const char* folder, const char* prefix, int every) {
  return new ReadbackKind(folder, prefix, every);
}

// The cast gives null for a null pointer or another kind of context, and the answer is then -1.
long LastWrittenFrame(render::GLContextKind* kind) {
  auto* readback = dynamic_cast<ReadbackKind*>(kind);
  return readback ? readback->lastWritten.load() : -1;
}

}  // namespace readback
