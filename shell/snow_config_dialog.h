#pragma once
// The snowfall half of the configuration dialog: SnowSaver's
// HandleConfigMessage and the control refresh of its ResetDefaults come here
// (snow/snow_saver.h). Linking snow_config_dialog.cpp registers it with
// SetSnowConfigDialog during static initialisation.
//
//   WM_INITDIALOG  fill speed and both counts, redraw (paints the swatch),
//                  tooltips
//   WM_COMMAND     the three lists: their setting = the selection; the
//                  swatch: the colour chooser
//   WM_PAINT       the swatch filled with the background colour
//   and the live preview (dialog_preview.h): started with the dialog, handed
//   every change and the defaults, paused while the dialog is minimised or
//   hidden, stopped on WM_DESTROY
#include <windows.h>

#include "math/vec3.h"

class SnowConfigDialog;

// The GDI colour of a background colour: each of red, green and blue times
// 255, truncated toward zero and kept within 0..255 (NaN gives 0).
COLORREF SwatchColor(const Vec3& color);

// The background colour for a colour the chooser returned: each byte times
// 1/255 (the float 0.003921569).
Vec3 BackgroundFromColorRef(COLORREF color);

// The instance the static initialiser registers.
SnowConfigDialog& Win32SnowConfigDialog();
