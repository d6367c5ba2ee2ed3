/* Ids of the configuration and About dialogs and of their controls, shared
   by dialogs.rc and the shell's dialog procedures. Plain macros: the resource
   compiler reads this file too. */
#ifndef FROSTEL_RESOURCES_DIALOG_IDS_H
#define FROSTEL_RESOURCES_DIALOG_IDS_H

/* Dialogs. 2003 is DLG_SCRNSAVECONFIGURE, the id the host opens. */
#define IDD_CONFIGURE 2003
#define IDD_ABOUT 103

/* Configuration dialog: buttons (besides IDOK 1 and IDCANCEL 2). */
#define IDC_ABOUT_BUTTON 1078
#define IDC_HELP_BUTTON 1079
#define IDC_DEFAULTS_BUTTON 1080

/* Configuration dialog: "Advanced Settings" lists. */
#define IDC_THREAD_PRIORITY 1130
#define IDC_RESOLUTION 1131
#define IDC_SHOW_FRAME_RATE 1132
#define IDC_MOUSE_FILTER 1133

/* Configuration dialog: "Snowflake Settings" lists and the colour swatch. */
#define IDC_SPEED 1116
#define IDC_SMALL_FLAKES 1136
#define IDC_BIG_FLAKES 1137
#define IDC_BACKGROUND_SWATCH 1139
/* The frame of the live preview, a new control beyond the classic ones. */
#define IDC_PREVIEW_AREA 1140

/* Configuration dialog: the button that opens the display settings, and
   that dialog. Its lists are made from the table of app/extra_settings.h:
   row i has the label IDC_EXTRA_FIRST + 2 i and the list IDC_EXTRA_FIRST +
   2 i + 1. */
#define IDC_DISPLAY_BUTTON 1081
#define IDD_DISPLAY_SETTINGS 2010
#define IDC_EXTRA_FIRST 1200

/* About dialog: the two links (Done is IDOK). */
#define IDC_MAIL_LINK 1019
#define IDC_WEB_LINK 1020

#endif
