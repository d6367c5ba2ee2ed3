; The Frostel installer: FrostelSetup-<version>.exe, a 64-bit program.
;
;   makensis -DVERSION=1.0.0 -DSCR=path\Frostel.scr -DFINISH_BITMAP=path.bmp \
;            -DOUTFILE=FrostelSetup-1.0.0.exe frostel.nsi
;
; Installs Frostel.scr either for all users into the system folder, where
; the Screen Saver settings list it (administrator rights), or for the
; current user only into the user's programs folder, made the current screen
; saver (the settings list only shows savers of the system folders). Either
; way it registers its uninstaller with Add/Remove Programs, per machine or
; per user to match.
;
; Installer command line (anything else is refused):
;   /S              silent (for all users unless /CURRENTUSER)
;   /ALLUSERS       for all users (the default)
;   /CURRENTUSER    for the current user only, no administrator rights
;   /MAKECURRENT    also make Frostel the current screen saver (all users;
;                   a per-user install always does)
;   /D=FOLDER       the folder of a per-user install (last, unquoted)
; Uninstaller command line:
;   /S              silent; keeps the settings unless /REMOVESETTINGS
;   /REMOVESETTINGS also remove the Frostel settings
; Exit codes: 0 done, 1 cancelled by the user, 2 refused or failed (bad
; option, no rights, Frostel in use, a file that cannot be written); a
; refused or failed install leaves everything as it was.
;
; Files are replaced without ever overwriting one: the new file is written
; beside the old (NAME.new), the old renamed away (NAME.old), the new renamed
; into place and only then the old one deleted, so every step until the last
; can be undone. A Frostel.scr that is running (full screen, preview,
; settings) cannot be deleted, so the installer first waits for it to close.

!ifndef VERSION
  !error "makensis -DVERSION=x.y.z"
!endif
!ifndef SCR
  !error "makensis -DSCR=path of Frostel.scr"
!endif
!ifndef FINISH_BITMAP
  !define FINISH_BITMAP "..\..\resources\installer-finish.bmp"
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
!define COPYRIGHT "Copyright 2026 Quarlen"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Frostel"
!define SETTINGS_KEY "Software\Quarlen\Frostel"
!define DESKTOP_KEY "Control Panel\Desktop"
!define IN_USE_TEXT "Close the Frostel screen saver and its settings, then press Retry."
; A silent run waits this long for a running Frostel.scr to end.
!define IN_USE_WAIT_MS 10000

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

; The uninstaller is written with the installer's version resource; the
; script rewrites it to describe the uninstaller (and keeps NSIS's check sum
; of the file right).
!uninstfinalize 'python3 "${__FILEDIR__}/uninstaller_version.py" "%1" "Frostel Screen Saver Uninstaller" "uninstall.exe"' = 0

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "Frostel Screen Saver Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey "OriginalFilename" "FrostelSetup-${VERSION}.exe"

Var AllUsers        ; 1 for all users, 0 for the current user
Var MakeCurrent     ; 1: make Frostel the current screen saver
Var BoxChoice       ; the "make current" box as the user left it for all users
Var GivenDir        ; the folder given with /D=, or ""
Var ScrPath         ; where Frostel.scr goes
Var RadioAll
Var RadioUser
Var CheckCurrent
Var RemoveSettings  ; uninstaller: 1 removes the settings
Var CheckSettings
Var FinishText
; What the install has done so far, for UndoInstall.
Var EntryExisted
Var CreatedDir
Var CreatedPrograms
Var MovedOldScr
Var PlacedScr
Var MovedOldUninstaller
Var PlacedUninstaller

!define MUI_ICON "..\..\resources\frostel.ico"
!define MUI_UNICON "..\..\resources\frostel.ico"
!define MUI_ABORTWARNING

Page custom ModePage ModePageLeave
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
!define MUI_WELCOMEFINISHPAGE_BITMAP "${FINISH_BITMAP}"
!define MUI_FINISHPAGE_TITLE "Frostel ${VERSION} is installed"
!define MUI_FINISHPAGE_TEXT "$FinishText"
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.OptionsPage un.OptionsPageLeave
!define MUI_UNFINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; --- Shared by the installer and the uninstaller ------------------------------

!macro FROSTEL_SHARED un
; The next word of the command line $R3 (which loses it) in $R0; $R4 is 0
; when there is none. /D=... and _?=... take the rest of the line, as NSIS
; reads them, and end it; the folder of /D= (also "/D=..." in quotes, which
; NSIS itself ignores) goes into $R5.
Function ${un}NextOption
  Push $1
  Push $2
  Push $3
  StrCpy $R0 ""
  StrCpy $R4 0
  ${Do}
    StrCpy $1 $R3 1
    ${If} $1 != " "
      ${ExitDo}
    ${EndIf}
    StrCpy $R3 $R3 "" 1
  ${Loop}
  StrCpy $1 $R3 3
  StrCpy $2 $R3 4
  ${If} $1 S== "/D="
    StrCpy $R5 $R3 "" 3
    StrCpy $R3 ""
  ${ElseIf} $2 S== '"/D='
    StrCpy $R5 $R3 "" 4
    StrCpy $R3 ""
    ${Do}
      StrCpy $1 $R5 1 -1
      ${If} $1 != '"'
      ${AndIf} $1 != " "
        ${ExitDo}
      ${EndIf}
      StrCpy $R5 $R5 -1
    ${Loop}
  ${EndIf}
  StrCpy $1 $R3 3
  ${If} $R3 != ""
  ${AndIf} $1 S!= "_?="
    StrCpy $R4 1
    ; Up to the next space, or between quotes.
    StrCpy $1 $R3 1
    StrCpy $2 " "
    ${If} $1 == '"'
      StrCpy $R3 $R3 "" 1
      StrCpy $2 '"'
    ${EndIf}
    StrCpy $3 0
    ${Do}
      StrCpy $1 $R3 1 $3
      ${If} $1 == ""
      ${OrIf} $1 == $2
        ${ExitDo}
      ${EndIf}
      IntOp $3 $3 + 1
    ${Loop}
    StrCpy $R0 $R3 $3
    IntOp $3 $3 + 1
    StrCpy $R3 $R3 "" $3
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

; $R0: how many running programs are the Frostel.scr at $ScrPath (a
; Frostel.scr whose path cannot be read counts too).
Function ${un}CountRunningFrostel
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  StrCpy $R0 0
  ; TH32CS_SNAPPROCESS; PROCESSENTRY32W is 568 bytes on x64: th32ProcessID
  ; at 8, szExeFile (260 characters) at 44.
  System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r0'
  ${If} $0 P<> -1
  ${AndIf} $0 P<> 0
    System::Alloc 568
    Pop $1
    StrCpy $2 0
    ${If} $1 P<> 0
      System::Call '*$1(i 568)'
      System::Call 'kernel32::Process32FirstW(p r0, p r1) i .r2'
    ${EndIf}
    ${DoWhile} $2 <> 0
      System::Call '*$1(i, i, i .r3, i, l, i, i, i, i, i, &w260 .r4)'
      ${If} $4 == "Frostel.scr"
        ; PROCESS_QUERY_LIMITED_INFORMATION
        System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r3) p .r5'
        StrCpy $6 ""
        ${If} $5 P<> 0
          System::Call 'kernel32::QueryFullProcessImageNameW(p r5, i 0, w .r6, *i ${NSIS_MAX_STRLEN}) i .r7'
          ${If} $7 = 0
            StrCpy $6 ""
          ${EndIf}
          System::Call 'kernel32::CloseHandle(p r5)'
        ${EndIf}
        ${If} $6 == ""
        ${OrIf} $6 == $ScrPath
          IntOp $R0 $R0 + 1
        ${EndIf}
      ${EndIf}
      System::Call 'kernel32::Process32NextW(p r0, p r1) i .r2'
    ${Loop}
    ${If} $1 P<> 0
      System::Free $1
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r0)'
  ${EndIf}
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Returns once no Frostel.scr at $ScrPath runs. Interactive: asks to close
; it (Retry, Cancel); silent: waits up to IN_USE_WAIT_MS. $R0 is 0 when it
; is closed, 1 when the user cancelled, 2 when it still runs.
Function ${un}WaitUntilFrostelCloses
  Push $1
  StrCpy $1 0
  ${Do}
    Call ${un}CountRunningFrostel
    ${If} $R0 = 0
      ${ExitDo}
    ${EndIf}
    ${If} ${Silent}
      ${If} $1 >= ${IN_USE_WAIT_MS}
        StrCpy $R0 2
        ${ExitDo}
      ${EndIf}
      Sleep 500
      IntOp $1 $1 + 500
    ${Else}
      DetailPrint "Frostel is running: $ScrPath"
      ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Frostel is running (the screen saver, its preview or its settings).$\n$\n${IN_USE_TEXT}" IDCANCEL`
        StrCpy $R0 1
        ${ExitDo}
      ${EndIf}
    ${EndIf}
  ${Loop}
  Pop $1
FunctionEnd
!macroend
!insertmacro FROSTEL_SHARED ""
!insertmacro FROSTEL_SHARED "un."

; Refuses with a message, or in silent mode exit code 2.
!macro Refuse text
  SetErrorLevel 2
  ${IfNot} ${Silent}
    MessageBox MB_ICONSTOP "${text}"
  ${EndIf}
  Quit
!macroend

; Ends a failed install: undoes what it did and stops with the message
; (exit code 2).
!macro FailInstall text
  SetDetailsPrint none
  Call UndoInstall
  SetDetailsPrint listonly
  SetErrorLevel 2
  MessageBox MB_ICONSTOP "${text}" /SD IDOK
  Abort "${text}"
!macroend

; --- Installer ------------------------------------------------------------------

Function .onInit
  StrCpy $AllUsers 1
  StrCpy $MakeCurrent 0
  StrCpy $0 0  ; /ALLUSERS given
  StrCpy $1 0  ; /CURRENTUSER given
  StrCpy $R5 ""
  ; The command line as it was given: NSIS cuts /D= off $CMDLINE, and drops
  ; a folder it cannot use without a word.
  System::Call 'kernel32::GetCommandLineW() w .R3'
  StrCpy $2 $R3 1
  ${If} $2 == '"'
    StrCpy $R3 $R3 "" 1
    StrCpy $2 '"'
  ${Else}
    StrCpy $2 " "
  ${EndIf}
  ${Do}
    StrCpy $3 $R3 1
    StrCpy $R3 $R3 "" 1
    ${If} $3 == ""
    ${OrIf} $3 == $2
      ${ExitDo}
    ${EndIf}
  ${Loop}
  ${Do}
    Call NextOption
    ${If} $R4 = 0
      ${ExitDo}
    ${EndIf}
    ${If} $R0 S== "/S"
    ${OrIf} $R0 S== "/NCRC"
      ; NSIS's own
    ${ElseIf} $R0 == "/ALLUSERS"
      StrCpy $0 1
    ${ElseIf} $R0 == "/CURRENTUSER"
      StrCpy $1 1
      StrCpy $AllUsers 0
    ${ElseIf} $R0 == "/MAKECURRENT"
      StrCpy $MakeCurrent 1
    ${Else}
      !insertmacro Refuse "Unknown option $R0.$\n$\nFrostelSetup takes /S (silent), /ALLUSERS, /CURRENTUSER, /MAKECURRENT and /D=FOLDER (the folder of an install only for you, last on the line)."
    ${EndIf}
  ${Loop}
  ${If} $0 = 1
  ${AndIf} $1 = 1
    !insertmacro Refuse "/ALLUSERS and /CURRENTUSER cannot both be given."
  ${EndIf}
  StrCpy $BoxChoice $MakeCurrent

  StrCpy $GivenDir $R5
  ${Do}
    StrCpy $0 $GivenDir 1 -1
    ${If} $0 != "\"
      ${ExitDo}
    ${EndIf}
    StrCpy $GivenDir $GivenDir -1
  ${Loop}
  ${If} $GivenDir != ""
    ${If} ${Silent}
    ${AndIf} $AllUsers == 1
      !insertmacro Refuse "/D= sets the folder of an install only for you (/CURRENTUSER); for all users Frostel goes into the system folder."
    ${EndIf}
    Call CheckGivenDir
    ${If} $R0 != ""
      !insertmacro Refuse "$R0"
    ${EndIf}
    ${IfNot} ${Silent}
      StrCpy $AllUsers 0
    ${EndIf}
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

; $R0: why the /D= folder cannot take a per-user install, or "".
Function CheckGivenDir
  StrCpy $R0 ""
  StrCpy $0 $GivenDir 2 1
  StrCpy $1 $GivenDir 2
  ${If} $0 != ":\"
  ${AndIf} $1 != "\\"
    StrCpy $R0 "/D=$GivenDir is no full path (such as C:\Tools\Frostel)."
    Return
  ${EndIf}
  ${If} $GivenDir == "$PROGRAMFILES64\${PRODUCT}"
  ${OrIf} $GivenDir == "$SYSDIR"
  ${OrIf} $GivenDir == "$WINDIR"
    StrCpy $R0 "/D=$GivenDir is where the install for all users goes; choose another folder for an install only for you."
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
  ${If} $GivenDir != ""
    ${NSD_CreateLabel} 10u 90u 100% 12u "Folder (only for me): $GivenDir"
    Pop $0
  ${EndIf}
  ${If} $AllUsers == 1
    ${NSD_Check} $RadioAll
  ${Else}
    ${NSD_Check} $RadioUser
  ${EndIf}
  ${NSD_OnClick} $RadioAll ModeChanged
  ${NSD_OnClick} $RadioUser ModeChanged
  ${NSD_OnClick} $CheckCurrent BoxChanged
  Push $RadioAll
  Call ModeChanged
  nsDialogs::Show
FunctionEnd

; Only for me always makes Frostel current: the box is ticked and greyed.
; For all users it shows the user's own choice again.
Function ModeChanged
  Pop $0
  ${NSD_GetState} $RadioUser $0
  ${If} $0 == ${BST_CHECKED}
    ${NSD_Check} $CheckCurrent
    EnableWindow $CheckCurrent 0
  ${Else}
    ${If} $BoxChoice == 1
      ${NSD_Check} $CheckCurrent
    ${Else}
      ${NSD_Uncheck} $CheckCurrent
    ${EndIf}
    EnableWindow $CheckCurrent 1
  ${EndIf}
FunctionEnd

Function BoxChanged
  Pop $0
  ${NSD_GetState} $CheckCurrent $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $BoxChoice 1
  ${Else}
    StrCpy $BoxChoice 0
  ${EndIf}
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $RadioAll $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  StrCpy $MakeCurrent $BoxChoice
  ${If} $AllUsers == 1
    ${If} $GivenDir != ""
      MessageBox MB_ICONEXCLAMATION "The folder given with /D= ($GivenDir) is for an install only for you; for all users Frostel goes into the system folder. Choose Only for me, or run the installer without /D=."
      Abort
    ${EndIf}
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
      MessageBox MB_ICONEXCLAMATION "Installing for all users needs administrator rights. Run the installer as an administrator, or install only for you."
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd

; Puts back what the install changed so far ($EntryExisted and the other
; step variables say what that is), newest first.
Function UndoInstall
  ${If} $PlacedUninstaller == 1
    Delete "$INSTDIR\uninstall.exe"
  ${EndIf}
  ${If} $MovedOldUninstaller == 1
    Rename "$INSTDIR\uninstall.exe.old" "$INSTDIR\uninstall.exe"
  ${EndIf}
  ${If} $PlacedScr == 1
    Delete "$ScrPath"
  ${EndIf}
  ${If} $MovedOldScr == 1
    Rename "$ScrPath.old" "$ScrPath"
  ${EndIf}
  Delete "$ScrPath.new"
  Delete "$INSTDIR\uninstall.exe.new"
  ${If} $CreatedDir == 1
    RMDir "$INSTDIR"
  ${EndIf}
  ${If} $CreatedPrograms == 1
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
  ${If} $EntryExisted == 0
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
  StrCpy $PlacedUninstaller 0
  StrCpy $MovedOldUninstaller 0
  StrCpy $PlacedScr 0
  StrCpy $MovedOldScr 0
  StrCpy $CreatedDir 0
  StrCpy $CreatedPrograms 0
  StrCpy $EntryExisted 1
FunctionEnd

; Moves FILE.new to FILE, the old FILE (if any) to FILE.old; sets the two
; step variables. The error flag is set when a rename failed.
!macro PlaceFile file movedVar placedVar
  ClearErrors
  ${If} ${FileExists} "${file}"
    Rename "${file}" "${file}.old"
    ${IfNot} ${Errors}
      StrCpy ${movedVar} 1
    ${EndIf}
  ${EndIf}
  ${IfNot} ${Errors}
    Rename "${file}.new" "${file}"
    ${IfNot} ${Errors}
      StrCpy ${placedVar} 1
    ${EndIf}
  ${EndIf}
!macroend

; The other kind of install's Frostel.scr (per-user for an all-users install
; and the other way round) in $R9, "" when there is none.
Function OtherFrostel
  StrCpy $R9 ""
  ${If} $AllUsers == 1
    ReadRegStr $R9 HKCU "${UNINSTALL_KEY}" "ScreenSaver"
  ${Else}
    ReadRegStr $R9 HKLM "${UNINSTALL_KEY}" "ScreenSaver"
  ${EndIf}
FunctionEnd

; Records the current screen saver in the entry (unless it is this Frostel
; already) and makes Frostel current. Previous*: the saver before this
; install; Original*: the one before any Frostel, for when the previous one
; is the other kind of install and gone by the time this one is removed.
Function MakeFrostelCurrent
  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} ${Errors}
    StrCpy $1 0
  ${Else}
    StrCpy $1 1
  ${EndIf}
  ClearErrors
  ReadRegStr $2 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
  ${If} ${Errors}
    StrCpy $2 ""
  ${EndIf}
  UserInfo::GetName
  Pop $6
  ${If} $0 != $ScrPath
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "HadPreviousScreenSaver" "$1"
    ${If} $1 == 1
      WriteRegStr SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaver" "$0"
    ${Else}
      DeleteRegValue SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaver"
    ${EndIf}
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaveActive" "$2"
    ; The original: this one, unless it is the other kind of Frostel, whose
    ; entry then knows the original if it made Frostel current for this user.
    StrCpy $3 $1
    StrCpy $4 $0
    StrCpy $5 $2
    Call OtherFrostel
    ${If} $1 == 1
    ${AndIf} $R9 != ""
    ${AndIf} $0 == $R9
      StrCpy $3 0
      StrCpy $4 ""
      ${If} $AllUsers == 1
        ReadRegStr $7 HKCU "${UNINSTALL_KEY}" "MadeCurrentUser"
      ${Else}
        ReadRegStr $7 HKLM "${UNINSTALL_KEY}" "MadeCurrentUser"
      ${EndIf}
      ${If} $7 == $6
        ${If} $AllUsers == 1
          ReadRegStr $3 HKCU "${UNINSTALL_KEY}" "HadOriginalScreenSaver"
          ReadRegStr $4 HKCU "${UNINSTALL_KEY}" "OriginalScreenSaver"
          ReadRegStr $5 HKCU "${UNINSTALL_KEY}" "OriginalScreenSaveActive"
        ${Else}
          ReadRegStr $3 HKLM "${UNINSTALL_KEY}" "HadOriginalScreenSaver"
          ReadRegStr $4 HKLM "${UNINSTALL_KEY}" "OriginalScreenSaver"
          ReadRegStr $5 HKLM "${UNINSTALL_KEY}" "OriginalScreenSaveActive"
        ${EndIf}
        ${If} $3 == ""
          ; An entry of an older installer: its previous one is the original.
          ${If} $AllUsers == 1
            ReadRegStr $3 HKCU "${UNINSTALL_KEY}" "HadPreviousScreenSaver"
            ReadRegStr $4 HKCU "${UNINSTALL_KEY}" "PreviousScreenSaver"
            ReadRegStr $5 HKCU "${UNINSTALL_KEY}" "PreviousScreenSaveActive"
          ${Else}
            ReadRegStr $3 HKLM "${UNINSTALL_KEY}" "HadPreviousScreenSaver"
            ReadRegStr $4 HKLM "${UNINSTALL_KEY}" "PreviousScreenSaver"
            ReadRegStr $5 HKLM "${UNINSTALL_KEY}" "PreviousScreenSaveActive"
          ${EndIf}
        ${EndIf}
        ${If} $3 != 1
          StrCpy $3 0
        ${EndIf}
      ${EndIf}
    ${EndIf}
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "HadOriginalScreenSaver" "$3"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "OriginalScreenSaver" "$4"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "OriginalScreenSaveActive" "$5"
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$ScrPath"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "MadeCurrent" "1"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "MadeCurrentUser" "$6"
  DetailPrint "Frostel is now the current screen saver."
FunctionEnd

Section "Frostel" SecMain
  SetDetailsPrint listonly
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    StrCpy $ScrPath "$SYSDIR\Frostel.scr"
  ${Else}
    SetShellVarContext current
    ${If} $GivenDir != ""
      StrCpy $INSTDIR $GivenDir
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
    ${EndIf}
    StrCpy $ScrPath "$INSTDIR\Frostel.scr"
    StrCpy $MakeCurrent 1
  ${EndIf}
  StrCpy $EntryExisted 1
  StrCpy $CreatedDir 0
  StrCpy $CreatedPrograms 0
  StrCpy $MovedOldScr 0
  StrCpy $PlacedScr 0
  StrCpy $MovedOldUninstaller 0
  StrCpy $PlacedUninstaller 0

  ; Nothing is written while the Frostel.scr to be replaced runs.
  Call WaitUntilFrostelCloses
  ${If} $R0 = 1
    SetErrorLevel 1
    Abort "Frostel is running: nothing was installed."
  ${ElseIf} $R0 = 2
    !insertmacro FailInstall "Frostel is running ($ScrPath): nothing was installed. ${IN_USE_TEXT}"
  ${EndIf}

  ; The steps below list themselves under names a person would not know
  ; (Frostel.scr.new): the list shows what they did instead.
  SetDetailsPrint none
  ; The uninstall entry can be written: the rights are there. An entry made
  ; here goes again if the install fails.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "DisplayName"
  ${If} $0 == ""
    StrCpy $EntryExisted 0
  ${EndIf}
  ClearErrors
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Frostel Screen Saver"
  ${If} ${Errors}
    StrCpy $EntryExisted 1
    !insertmacro FailInstall "Frostel cannot be registered for all users: administrator rights are needed. Install it only for you (/CURRENTUSER)."
  ${EndIf}

  ${If} $AllUsers == 0
  ${AndIf} $GivenDir == ""
  ${AndIfNot} ${FileExists} "$LOCALAPPDATA\Programs\*.*"
    StrCpy $CreatedPrograms 1
  ${EndIf}
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $CreatedDir 1
  ${EndIf}
  ClearErrors
  CreateDirectory "$INSTDIR"
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "$INSTDIR\*.*"
    !insertmacro FailInstall "The folder $INSTDIR cannot be made: nothing was installed."
  ${EndIf}

  ; The new files beside the old ones (left-overs of an interrupted run go).
  Delete "$ScrPath.new"
  Delete "$ScrPath.old"
  Delete "$INSTDIR\uninstall.exe.new"
  Delete "$INSTDIR\uninstall.exe.old"
  SetOverwrite try
  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall.exe.new"
  ${If} ${Errors}
    !insertmacro FailInstall "The uninstaller cannot be written to $INSTDIR: nothing was installed."
  ${EndIf}
  ClearErrors
  File "/oname=$ScrPath.new" "${SCR}"
  ${If} ${Errors}
    !insertmacro FailInstall "Frostel.scr cannot be written to $ScrPath: nothing was installed."
  ${EndIf}

  !insertmacro PlaceFile "$ScrPath" $MovedOldScr $PlacedScr
  ${If} ${Errors}
    !insertmacro FailInstall "Frostel.scr cannot be replaced at $ScrPath: nothing was installed."
  ${EndIf}
  !insertmacro PlaceFile "$INSTDIR\uninstall.exe" $MovedOldUninstaller $PlacedUninstaller
  ${If} ${Errors}
    !insertmacro FailInstall "The uninstaller cannot be replaced in $INSTDIR: nothing was installed."
  ${EndIf}
  ; The old Frostel.scr can only be deleted when nothing runs it (one may
  ; have started since the check).
  ${If} $MovedOldScr == 1
    ClearErrors
    Delete "$ScrPath.old"
    ${If} ${Errors}
      !insertmacro FailInstall "Frostel is running ($ScrPath): nothing was installed. ${IN_USE_TEXT}"
    ${EndIf}
  ${EndIf}
  ${If} $MovedOldUninstaller == 1
    Delete /REBOOTOK "$INSTDIR\uninstall.exe.old"
  ${EndIf}
  SetDetailsPrint listonly
  DetailPrint "Installed $ScrPath"
  DetailPrint "Installed $INSTDIR\uninstall.exe"
  SetDetailsPrint none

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
  ${If} $CreatedPrograms == 1
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "CreatedProgramsFolder" "1"
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${GetSize} "$SYSDIR" "/M=Frostel.scr /S=0K /G=0" $3 $1 $2
  ${If} $AllUsers == 1
    IntOp $0 $0 + $3
  ${EndIf}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  SetDetailsPrint listonly
  DetailPrint "Registered Frostel with Apps & features."

  ${If} $MakeCurrent == 1
    Call MakeFrostelCurrent
  ${EndIf}

  ${If} $AllUsers == 1
    StrCpy $FinishText "Frostel is installed for all users of this computer: pick it in the Screen Saver settings (Settings... shows its own settings there).$\r$\n$\r$\nTo remove it, use Apps && features."
  ${Else}
    StrCpy $FinishText "Frostel is installed for you in $INSTDIR and is your current screen saver.$\r$\n$\r$\nTo remove it, use Apps && features."
  ${EndIf}
  ; NSIS's own "Completed" into the status line too.
  SetDetailsPrint both
SectionEnd

; --- Uninstaller -------------------------------------------------------------

Function un.onInit
  StrCpy $RemoveSettings 0
  StrCpy $R5 ""
  ${GetParameters} $R3
  ${Do}
    Call un.NextOption
    ${If} $R4 = 0
      ${ExitDo}
    ${EndIf}
    ${If} $R0 S== "/S"
    ${OrIf} $R0 S== "/NCRC"
      ; NSIS's own
    ${ElseIf} $R0 == "/REMOVESETTINGS"
      StrCpy $RemoveSettings 1
    ${Else}
      !insertmacro Refuse "Unknown option $R0.$\n$\nThe uninstaller takes /S (silent) and /REMOVESETTINGS."
    ${EndIf}
  ${Loop}
  ; Which install this is: the entry that names this folder, or where no
  ; entry does, the folder itself. A per-user uninstaller never takes the
  ; install for all users for its own.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 == $INSTDIR
    StrCpy $AllUsers 1
  ${ElseIf} $1 != ""
  ${AndIf} $1 == $INSTDIR
    StrCpy $AllUsers 0
  ${ElseIf} $INSTDIR == "$PROGRAMFILES64\${PRODUCT}"
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $ScrPath "$SYSDIR\Frostel.scr"
  ${Else}
    SetShellVarContext current
    StrCpy $ScrPath "$INSTDIR\Frostel.scr"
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

; The saver this install replaced becomes current again: the previous one,
; or, when that was the other kind of Frostel and is gone, the original.
Function un.RestoreScreenSaver
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 != $ScrPath
    Return
  ${EndIf}
  ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "MadeCurrent"
  ${If} $1 != 1
    ; Chosen by hand: nothing to go back to.
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    DetailPrint "Frostel is no longer the current screen saver."
    Return
  ${EndIf}
  StrCpy $5 "Previous"
  ReadRegStr $2 SHCTX "${UNINSTALL_KEY}" "HadPreviousScreenSaver"
  ReadRegStr $3 SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaver"
  ReadRegStr $4 SHCTX "${UNINSTALL_KEY}" "HadOriginalScreenSaver"
  ${If} $2 == 1
  ${AndIf} $4 != ""
  ${AndIfNot} ${FileExists} "$3"
    StrCpy $5 "Original"
    StrCpy $2 $4
    ReadRegStr $3 SHCTX "${UNINSTALL_KEY}" "OriginalScreenSaver"
  ${EndIf}
  ${If} $2 == 1
    WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$3"
  ${Else}
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${EndIf}
  ; ScreenSaveActive as it was; one that was not there goes.
  ClearErrors
  ReadRegStr $2 SHCTX "${UNINSTALL_KEY}" "$5ScreenSaveActive"
  ${IfNot} ${Errors}
    ${If} $2 == ""
      DeleteRegValue HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    ${Else}
      WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "$2"
    ${EndIf}
  ${EndIf}
  DetailPrint "The previous screen saver is current again."
FunctionEnd

Section "Uninstall"
  SetDetailsPrint listonly
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "ScreenSaver"
    ${If} $0 != ""
      StrCpy $ScrPath $0
    ${EndIf}
  ${EndIf}

  Call un.WaitUntilFrostelCloses
  ${If} $R0 = 1
    SetErrorLevel 1
    Abort "Frostel is running: nothing was removed."
  ${ElseIf} $R0 = 2
    SetErrorLevel 2
    Abort "Frostel is running ($ScrPath): nothing was removed. ${IN_USE_TEXT}"
  ${EndIf}
  SetDetailsPrint none
  ClearErrors
  Delete "$ScrPath"
  SetDetailsPrint listonly
  ${If} ${FileExists} "$ScrPath"
    SetErrorLevel 2
    MessageBox MB_ICONSTOP "$ScrPath cannot be removed: nothing was removed." /SD IDOK
    Abort "$ScrPath cannot be removed: nothing was removed."
  ${EndIf}
  DetailPrint "Removed $ScrPath"

  Call un.RestoreScreenSaver

  SetDetailsPrint none
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "CreatedProgramsFolder"
  ${If} $0 == 1
  ${AndIf} $AllUsers == 0
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
  SetDetailsPrint listonly
  DetailPrint "Removed $INSTDIR\uninstall.exe and the Apps & features entry."

  ${If} $RemoveSettings == 1
    SetDetailsPrint none
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKCU "Software\Quarlen"
    ${If} $AllUsers == 1
      DeleteRegKey HKLM "${SETTINGS_KEY}"
      DeleteRegKey /ifempty HKLM "Software\Quarlen"
    ${EndIf}
    SetDetailsPrint listonly
    DetailPrint "The Frostel settings are removed."
  ${EndIf}
  SetDetailsPrint both
SectionEnd
