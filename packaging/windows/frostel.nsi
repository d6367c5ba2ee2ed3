; The Frostel installer: FrostelSetup-<version>.exe, a 64-bit program.
;
;   makensis -DVERSION=1.0.0 -DSCR=path\Frostel.scr -DOUTFILE=FrostelSetup-1.0.0.exe frostel.nsi
;
; Installs Frostel.scr either for all users into the system folder, where
; the Screen Saver settings list it (administrator rights), or for the
; current user only into the user's programs folder, made the current screen
; saver (the settings list only shows savers of the system folders). Either
; way it registers its uninstaller with Add/Remove Programs, per machine or
; per user to match.
;
; Installer command line:
;   /S              silent (for all users unless /CURRENTUSER)
;   /ALLUSERS       for all users (the default)
;   /CURRENTUSER    for the current user only, no administrator rights
;   /MAKECURRENT    also make Frostel the current screen saver (all users;
;                   a per-user install always does)
; Uninstaller command line:
;   /S              silent; keeps the settings unless /REMOVESETTINGS
;   /REMOVESETTINGS also remove the Frostel settings of this user

!ifndef VERSION
  !error "makensis -DVERSION=x.y.z"
!endif
!ifndef SCR
  !error "makensis -DSCR=path of Frostel.scr"
!endif
!ifndef OUTFILE
  !define OUTFILE "FrostelSetup-${VERSION}.exe"
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; No file times in the installer: the same Frostel.scr gives the same bytes.
SetDateSave off
RequestExecutionLevel highest
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "nsDialogs.nsh"

!define PRODUCT "Frostel"
!define PUBLISHER "Quarlen"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Frostel"
!define SETTINGS_KEY "Software\Quarlen\Frostel"
!define DESKTOP_KEY "Control Panel\Desktop"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "Frostel Screen Saver Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright 2026 Quarlen"

Var AllUsers        ; 1 for all users, 0 for the current user
Var MakeCurrent     ; 1: make Frostel the current screen saver
Var ScrPath         ; where Frostel.scr goes
Var RadioAll
Var RadioUser
Var CheckCurrent
Var RemoveSettings  ; uninstaller: 1 removes the settings
Var CheckSettings

!define MUI_ICON "..\..\resources\frostel.ico"
!define MUI_UNICON "..\..\resources\frostel.ico"
!define MUI_ABORTWARNING

Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.OptionsPage un.OptionsPageLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  StrCpy $AllUsers 1
  StrCpy $MakeCurrent 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/CURRENTUSER" $1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/ALLUSERS" $1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/MAKECURRENT" $1
  ${IfNot} ${Errors}
    StrCpy $MakeCurrent 1
  ${EndIf}
  ; Offer the per-user install to those who are no administrators.
  ${IfNot} ${Silent}
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      StrCpy $AllUsers 0
    ${EndIf}
  ${EndIf}
FunctionEnd

Function ModePage
  !insertmacro MUI_HEADER_TEXT "Install Frostel" "Choose who gets the Frostel screen saver."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "Frostel ${VERSION}, a snowfall screen saver, can be installed for everyone who uses this computer or only for you."
  Pop $0
  ${NSD_CreateRadioButton} 10u 30u 100% 12u "For &all users: listed in the Screen Saver settings (needs administrator rights)"
  Pop $RadioAll
  ${NSD_CreateRadioButton} 10u 46u 100% 12u "&Only for me: made my current screen saver"
  Pop $RadioUser
  ${NSD_CreateCheckBox} 10u 70u 100% 12u "&Make Frostel my current screen saver"
  Pop $CheckCurrent
  ${If} $AllUsers == 1
    ${NSD_Check} $RadioAll
  ${Else}
    ${NSD_Check} $RadioUser
  ${EndIf}
  ${If} $MakeCurrent == 1
    ${NSD_Check} $CheckCurrent
  ${EndIf}
  ${NSD_OnClick} $RadioAll ModeChanged
  ${NSD_OnClick} $RadioUser ModeChanged
  Push $RadioAll
  Call ModeChanged
  nsDialogs::Show
FunctionEnd

; Only for me always makes Frostel current: the box is ticked and greyed.
Function ModeChanged
  Pop $0
  ${NSD_GetState} $RadioUser $0
  ${If} $0 == ${BST_CHECKED}
    ${NSD_Check} $CheckCurrent
    EnableWindow $CheckCurrent 0
  ${Else}
    EnableWindow $CheckCurrent 1
  ${EndIf}
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $RadioAll $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  ${NSD_GetState} $CheckCurrent $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $MakeCurrent 1
  ${Else}
    StrCpy $MakeCurrent 0
  ${EndIf}
  ${If} $AllUsers == 1
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
      MessageBox MB_ICONEXCLAMATION "Installing for all users needs administrator rights. Run the installer as an administrator, or install only for you."
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd

; Stops with a message (and exit code 2 in silent mode).
!macro FailInstall text
  SetErrorLevel 2
  MessageBox MB_ICONSTOP "${text}" /SD IDOK
  DetailPrint "${text}"
  Abort "${text}"
!macroend

Section "Frostel" SecMain
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    StrCpy $ScrPath "$SYSDIR\Frostel.scr"
  ${Else}
    SetShellVarContext current
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
    StrCpy $ScrPath "$INSTDIR\Frostel.scr"
    StrCpy $MakeCurrent 1
  ${EndIf}

  ; The uninstall entry first: where it cannot be written (no rights to
  ; the machine-wide keys) nothing is installed.
  ClearErrors
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Frostel Screen Saver"
  ${If} ${Errors}
    !insertmacro FailInstall "Frostel cannot be registered for all users: administrator rights are needed. Install it only for you (/CURRENTUSER)."
  ${EndIf}

  ClearErrors
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "/oname=$ScrPath" "${SCR}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    !insertmacro FailInstall "Frostel.scr could not be written to $ScrPath."
  ${EndIf}

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$ScrPath"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "ScreenSaver" "$ScrPath"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "https://quarlen.example/frostel/"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${GetSize} "$SYSDIR" "/M=Frostel.scr /S=0K /G=0" $3 $1 $2
  ${If} $AllUsers == 1
    IntOp $0 $0 + $3
  ${EndIf}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0

  ${If} $MakeCurrent == 1
    ; Remember the screen saver that was current, unless that is Frostel
    ; already (an install over this one).
    ClearErrors
    ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${If} ${Errors}
      WriteRegStr SHCTX "${UNINSTALL_KEY}" "HadPreviousScreenSaver" "0"
      DeleteRegValue SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaver"
    ${ElseIf} $0 != $ScrPath
      WriteRegStr SHCTX "${UNINSTALL_KEY}" "HadPreviousScreenSaver" "1"
      WriteRegStr SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaver" "$0"
    ${EndIf}
    ${If} $0 != $ScrPath
      ClearErrors
      ReadRegStr $1 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
      ${If} ${Errors}
        StrCpy $1 ""
      ${EndIf}
      WriteRegStr SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaveActive" "$1"
    ${EndIf}
    WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$ScrPath"
    WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "MadeCurrent" "1"
    DetailPrint "Frostel is now the current screen saver."
  ${EndIf}
SectionEnd

; --- Uninstaller -------------------------------------------------------------

Function un.onInit
  StrCpy $RemoveSettings 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    StrCpy $RemoveSettings 1
  ${EndIf}
  ; A per-user install keeps its uninstaller beside Frostel.scr in the
  ; user's programs folder, and its entry under HKEY_CURRENT_USER.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 == $INSTDIR
    StrCpy $AllUsers 0
    SetShellVarContext current
  ${Else}
    StrCpy $AllUsers 1
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Function un.OptionsPage
  !insertmacro MUI_HEADER_TEXT "Uninstall Frostel" "Remove the Frostel screen saver from this computer."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "Frostel will be removed. If it is the current screen saver, the one before it becomes current again."
  Pop $0
  ${NSD_CreateCheckBox} 10u 34u 100% 12u "Also remove my Frostel &settings"
  Pop $CheckSettings
  ${If} $RemoveSettings == 1
    ${NSD_Check} $CheckSettings
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function un.OptionsPageLeave
  ${NSD_GetState} $CheckSettings $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $RemoveSettings 1
  ${Else}
    StrCpy $RemoveSettings 0
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ReadRegStr $ScrPath SHCTX "${UNINSTALL_KEY}" "ScreenSaver"
  ${If} $ScrPath == ""
    ${If} $AllUsers == 1
      StrCpy $ScrPath "$SYSDIR\Frostel.scr"
    ${Else}
      StrCpy $ScrPath "$INSTDIR\Frostel.scr"
    ${EndIf}
  ${EndIf}

  ; Frostel current: the screen saver before it becomes current again.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == $ScrPath
    ReadRegStr $2 SHCTX "${UNINSTALL_KEY}" "HadPreviousScreenSaver"
    ReadRegStr $3 SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaver"
    ${If} $2 == "1"
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$3"
    ${Else}
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${EndIf}
    ReadRegStr $2 SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaveActive"
    ${If} $2 != ""
      WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "$2"
    ${EndIf}
    DetailPrint "The previous screen saver is current again."
  ${EndIf}

  Delete "$ScrPath"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  ${If} $RemoveSettings == 1
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKCU "Software\Quarlen"
    ${If} $AllUsers == 1
      DeleteRegKey HKLM "${SETTINGS_KEY}"
      DeleteRegKey /ifempty HKLM "Software\Quarlen"
    ${EndIf}
    DetailPrint "The Frostel settings are removed."
  ${EndIf}
SectionEnd
