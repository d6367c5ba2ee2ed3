/*
 * Routes an OpenGL device's context work to its context kind and records the outcome in the
 * device's fields. The kind is chosen first; attaching then makes the context and fills in window,
 * handles, depth, samples and viewport, and detaching hands the context back. A non-null window
 * marks the device as attached, and the pass-through calls test it before they reach the kind.
 */
#include "render/kind_device.h"

ResultCode KindDevice::UseContextKind(render::GLContextKind* kind) {
  // An attached context has to go back to the kind that made it, so the kind stays fixed until
  // detaching.
  if (window) return kFail;
  contextKind_ = kind;
  return kSuccess;
}

ResultCode KindDevice::AttachThroughKind(void* windowHandle, std::uint8_t depthBitsWanted) {
  if (!contextKind_) return kFail;
  render::GLContextHandles made;
  ResultCode created;
  if (samplesWanted <= 1) {
    created = contextKind_->Create(windowHandle, depthBitsWanted, made);
  } else if (samplesOnlyIfAccelerated) {
    created = contextKind_->CreateMultisampledIfAccelerated(windowHandle, depthBitsWanted, samplesWanted, made);
  } else {
    created = contextKind_->CreateMultisampled(windowHandle, depthBitsWanted, samplesWanted, made);
  }
  // No field has been written yet, so a failure leaves the device detached.
  if (created != kSuccess) return created;
  std::int32_t width = 0;
  std::int32_t height = 0;
  contextKind_->ClientSize(windowHandle, width, height);
  window = windowHandle;
  deviceContext = made.deviceContext;
  glContext = made.glContext;
  depthBits = made.depthBits;
  samples = made.samples > 1 ? made.samples : 1;
  viewport[0] = 0;
  viewport[1] = 0;
  viewport[2] = width;
  viewport[3] = height;
  return kSuccess;
}

void KindDevice::DetachThroughKind() {
  if (window && contextKind_) contextKind_->Release(window, deviceContext, glContext);
  window = nullptr;
  deviceContext = nullptr;
  glContext = nullptr;
  samples = 1;
  stencilBits = 0;
}

ResultCode KindDevice::Swap() {
  if (window && contextKind_) contextKind_->Swap(window, deviceContext);
  return kSuccess;
}

bool KindDevice::SetSwapInterval(int interval) {
  return window && contextKind_ && contextKind_->SetSwapInterval(window, deviceContext, interval);
}

double KindDevice::RefreshRate() {
  return window && contextKind_ ? contextKind_->RefreshRate(window, deviceContext) : 0.0;
}
