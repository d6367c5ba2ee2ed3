#include "platform/result.h"

#include <cstdio>

std::string ResultText(ResultCode result) {
  switch (result) {
    case kSuccess: return "success";
    case kNothingToDo: return "nothing to do";
    case kFail: return "failed";
    case kNullPointer: return "no object given";
    case kOutOfMemory: return "out of memory";
    case kInvalidArg: return "damaged or unusable input";
    case kNotImplemented: return "not implemented";
    case kNoWindow: return "no usable window";
    case kNoDisplay: return "the display could not be opened";
    case kNoPixelFormat: return "no pixel format with OpenGL";
    case kNoDrawable: return "no drawing surface";
    case kNoContext: return "the context could not be made";
    case kNotCurrent: return "the context could not be made current";
    default: break;
  }
  char code[32];
  std::snprintf(code, sizeof(code), "error 0x%08x", static_cast<unsigned>(result));
  return code;
}
