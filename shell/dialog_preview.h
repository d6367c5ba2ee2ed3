#pragma once
// The configuration dialog's live preview: the snowfall drawn into an area of
// the dialog with the choices the dialog shows, not yet saved.
//
// A second snowfall object of its own (never the application object, which is
// the dialog's settings holder) draws on its own thread with its own GL
// context on a child window made over the area's frame; it paces itself as
// the preview (30 frames a second at most). The dialog thread hands it a copy
// of the shown choices under a lock; the drawing thread takes them between
// frames: the colour and speed at once, new counts by rebuilding the scene's
// groups. The drawing thread writes no settings anywhere.
//
// Where no GL context can be made the area shows the background colour and
// "Preview not available"; the dialog works as before.
#include <windows.h>

class SnowSaver;
namespace render {
class GLContextKind;
}

namespace shell {

// Starts the preview over the control `areaId` of `dialog` with `shown`'s
// snow settings; false (and nothing started) when there is no such control.
bool StartDialogPreview(HWND dialog, int areaId, const SnowSaver& shown);

// The dialog shows other choices now.
void ShowInDialogPreview(const SnowSaver& shown);

// Pauses the drawing while the dialog is minimised or hidden, resumes it
// when it shows again.
void FollowDialogVisibility(HWND dialog);

// Ends the drawing thread (it has ended when this returns) and removes the
// area's window. Harmless without a preview.
void StopDialogPreview();

// True while a preview's thread runs; whether its context was made.
bool DialogPreviewRunning();
bool DialogPreviewDraws();

namespace testing {
// The context kind the preview's device uses (null: the platform's own).
// Test programs only: the read-back programs read its frames back.
void UsePreviewContextKind(render::GLContextKind* kind);
}  // namespace testing

}  // namespace shell
