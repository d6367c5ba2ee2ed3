/*
 * Fills the table by asking the loader for each listed name, even after a miss, and keeps the
 * result only when nothing was missing.
 */
#include "render/shader/es2_api.h"

namespace render {

bool Es2Api::Load(ProcLoader loader) {
  Reset();
  if (!loader) return false;
  bool complete = true;
#define FROSTEL_ES2_LOAD(ret, name, params)                              \
  name = reinterpret_cast<ret(GL_APIENTRY*) params>(loader("gl" #name)); \
  complete = complete && name != nullptr;
  FROSTEL_ES2_FUNCTIONS(FROSTEL_ES2_LOAD)
#undef FROSTEL_ES2_LOAD
  if (!complete) Reset();
  return complete;
}

}  // namespace render
