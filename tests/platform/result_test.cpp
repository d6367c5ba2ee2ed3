// Status codes: a failure never reads as success, and messages can say
// which step failed.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/result.h"

namespace {

TEST(Result, SystemErrorsAreFailures) {
  // ERROR_ACCESS_DENIED, ERROR_INVALID_PIXEL_FORMAT, ERROR_INVALID_WINDOW_HANDLE,
  // and the largest Win32 error number.
  for (std::uint32_t error : {5u, 2000u, 1400u, 0xFFFFu}) {
    const ResultCode result = ResultFromSystemError(error);
    EXPECT_TRUE(Failed(result)) << error;
    EXPECT_FALSE(Succeeded(result)) << error;
    EXPECT_EQ(static_cast<std::uint32_t>(result) & 0xFFFFu, error) << "the number stays readable";
  }
  // 0 names no error, but the call failed all the same.
  EXPECT_EQ(ResultFromSystemError(0), kFail);
}

TEST(Result, EachContextStepHasItsOwnCodeAndWords) {
  const ResultCode steps[] = {kNoWindow, kNoDisplay, kNoPixelFormat, kNoDrawable, kNoContext, kNotCurrent};
  std::set<ResultCode> codes;
  std::set<std::string> texts;
  for (ResultCode step : steps) {
    EXPECT_TRUE(Failed(step));
    codes.insert(step);
    texts.insert(ResultText(step));
  }
  codes.insert(kFail);
  texts.insert(ResultText(kFail));
  EXPECT_EQ(codes.size(), 7u);
  EXPECT_EQ(texts.size(), 7u);
  EXPECT_EQ(ResultText(kNoPixelFormat), "no pixel format with OpenGL");
  EXPECT_EQ(ResultText(ResultFromSystemError(2000)), "error 0x800707d0");
}

}  // namespace
