#pragma once
// The display settings dialog (resource 2010) behind the configuration
// dialog's "Display..." button: one labelled drop-down list for each added
// row of the settings table (app/settings_table.h), made when the dialog opens.
// OK takes the choices into the application object (they are stored only
// when the configuration dialog's OK saves); Cancel and the close box drop
// them.
#include <windows.h>

class BasicScreenSaver;

// Shows the dialog modally, owned by `owner`; true when closed with OK.
bool ShowDisplaySettingsDialog(HWND owner, BasicScreenSaver& app);

INT_PTR CALLBACK DisplaySettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
