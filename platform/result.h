#pragma once
// Status codes shared by the whole program. The failure values are the
// Windows HRESULTs of the same meaning, so they pass through Win32 code as
// is. Every failure is negative, an error number of the system included
// (ResultFromSystemError): a result never looks like success by accident.
#include <cstdint>
#include <string>

using ResultCode = std::int32_t;

constexpr ResultCode kSuccess = 0;
// Benign: nothing to do, or the thing asked for was already there.
constexpr ResultCode kNothingToDo = 1;
// Input that is not what it should be, a missing file or resource, no window.
constexpr ResultCode kFail = static_cast<ResultCode>(0x80004005u);
constexpr ResultCode kNullPointer = static_cast<ResultCode>(0x80004003u);
constexpr ResultCode kOutOfMemory = static_cast<ResultCode>(0x8007000Eu);
// Damaged or oversized compressed data.
constexpr ResultCode kInvalidArg = static_cast<ResultCode>(0x80070057u);
constexpr ResultCode kNotImplemented = static_cast<ResultCode>(0x80004001u);

// The steps of making a context that a context kind can fail at (interface
// codes of our own, in the HRESULT form).
constexpr ResultCode kNoWindow = static_cast<ResultCode>(0x80040201u);       // no usable window or surface given
constexpr ResultCode kNoDisplay = static_cast<ResultCode>(0x80040202u);      // the display could not be opened
constexpr ResultCode kNoPixelFormat = static_cast<ResultCode>(0x80040203u);  // no pixel format, visual or config
constexpr ResultCode kNoDrawable = static_cast<ResultCode>(0x80040204u);     // the drawing surface could not be made
constexpr ResultCode kNoContext = static_cast<ResultCode>(0x80040205u);      // the context could not be made
constexpr ResultCode kNotCurrent = static_cast<ResultCode>(0x80040206u);     // it could not be made current

// A system error number (GetLastError) as a failure: the HRESULT of that
// Win32 error; kFail for 0, which names no error.
constexpr ResultCode ResultFromSystemError(std::uint32_t error) {
  return error == 0 ? kFail : static_cast<ResultCode>(0x80070000u | (error & 0xFFFFu));
}

// A few words for messages ("no pixel format with OpenGL"); the hexadecimal
// code for one without words of its own.
std::string ResultText(ResultCode result);

constexpr bool Succeeded(ResultCode r) { return r >= 0; }
constexpr bool Failed(ResultCode r) { return r < 0; }
