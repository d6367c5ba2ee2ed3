/*
 * Copies the current context's two identifying strings into a RendererFacts, turning a null from
 * glGetString into empty text that std::string can hold.
 */
#include "render/gl.h"
#include "render/renderer_rule.h"

namespace render {

RendererFacts CurrentRendererFacts() {
  RendererFacts facts;
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  facts.renderer = renderer ? renderer : "";
  facts.vendor = vendor ? vendor : "";
  return facts;
}

}  // namespace render
