#pragma once
// The settings added beyond the eleven classic values: their names in the
// settings table (app/settings_table.h, where their rows are) and the
// meanings of their values. Values live in BasicScreenSaver's private
// extraSettings, indexed by ExtraSetting, set through ApplySettings and read
// with Extra(). They are stored as integers in the same key or
// file as the classic values: the framework's after "000_004", the
// snowfall's after "000_105".
#include <cstdint>

enum class ExtraSetting : int {
  FrameRateLimit,
  Monitors,
  SmoothEdges,
  Proportions,
  FlakeAppearance,
  Motion,
  Count,
};
constexpr int kExtraSettingCount = static_cast<int>(ExtraSetting::Count);

// The frame-rate limit's values: a whole number of frames a second from 1 to
// 1000, or one of these.
constexpr std::int32_t kFrameRateDisplayRefresh = 0;
constexpr std::int32_t kFrameRateUnlimited = -1;

// The monitors setting's values are kMonitorsEach, kMonitorsSpan and
// kMonitorsPrimaryOnly (app/monitor_layout.h).

// Smooth edges: the multisample count asked for, 2 to 16; 1 is off (the
// classic pixel format). Automatic asks for On's samples only where the
// renderer is accelerated (render/renderer_rule.h) and takes the classic
// format on a software renderer. Its 0 is a number no earlier version
// stored or accepted: one reads it as a value out of range and keeps its own
// default, so no stored value changes meaning in either direction.
constexpr std::int32_t kSmoothEdgesAutomatic = 0;
constexpr std::int32_t kSmoothEdgesOn = 4;
constexpr std::int32_t kSmoothEdgesOff = 1;

// Proportions: the classic fixed aspect of 1.33, or each scene's own
// viewport's aspect with the snowfall widened (or heightened) to fill it.
constexpr std::int32_t kProportionsClassic = 0;
constexpr std::int32_t kProportionsMatchScreen = 1;

// Flake appearance: flakes that fade in and out, or the classic ones that
// appear and vanish at once.
constexpr std::int32_t kAppearanceClassic = 0;
constexpr std::int32_t kAppearanceFade = 1;

// Whether these settings draw the frame for less (snow/lean_frame.h): with
// every choice but the classic appearance. The thread rule reads it too, as
// the cheaper frame needs fewer rasteriser threads.
inline bool LeanFramesChosen(std::int32_t appearance) { return appearance != kAppearanceClassic; }
// Motion: flakes that fall steadily at their own speeds, sway and tumble,
// come and go outside the view and fade a little into the distance; or the
// classic accelerating fall, exactly as it was.
constexpr std::int32_t kMotionClassic = 0;
constexpr std::int32_t kMotionNatural = 1;
