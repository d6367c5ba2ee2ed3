#pragma once
// Status codes shared by the whole program. The failure values are the
// Windows HRESULTs of the same meaning, so they pass through Win32 code as is.
#include <cstdint>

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

constexpr bool Succeeded(ResultCode r) { return r >= 0; }
constexpr bool Failed(ResultCode r) { return r < 0; }
