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
;   /DOWNGRADE      install over a newer Frostel (refused otherwise)
;   /D=FOLDER       the folder of a per-user install (last, unquoted)
; Uninstaller command line:
;   /S              silent; keeps the settings unless /REMOVESETTINGS
;   /REMOVESETTINGS also remove the Frostel settings
; Exit codes: 0 done, 1 cancelled by the user, 2 refused or failed (bad
; option, no rights, Frostel in use, a file that cannot be written, not
; enough space), 3 a newer Frostel is installed (without /DOWNGRADE); a
; refused or failed install leaves everything as it was.
;
; Files are replaced without ever overwriting one: both files are made in
; the installer's own temporary folder, the space they need is checked, then
; each is copied beside the old one (NAME.new), the old one kept as NAME.old
; (a second name of the same file where the disk has them, else renamed
; away) and the new one moved over NAME in one step; only then is the old
; one deleted, so every step until the last can be undone. The uninstaller
; goes first, so that whatever Frostel.scr is in place has one. The uninstall
; entry's values are written after the files, its DisplayName (what makes
; Apps & features list it) last, so a listed entry is always complete; an
; entry without it, or NAME.new and NAME.old files, are left-overs of a run
; that was killed, and the next installer or uninstaller removes them.
; A Frostel.scr that is running (full screen, preview, settings) cannot be
; deleted, so the installer first waits for it to close.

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
!include "WordFunc.nsh"

!searchparse /noerrors "${VERSION}" "" VERSION_MAJOR "." VERSION_MINOR "."
!ifndef VERSION_MINOR
  !error "VERSION=${VERSION} is no MAJOR.MINOR.PATCH"
!endif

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
Var MovedOldScr
Var PlacedScr
Var MovedOldUninstaller
Var PlacedUninstaller
Var CreatedTop      ; the outermost folder the install made above $INSTDIR
Var Downgrade       ; 1: /DOWNGRADE given
Var NeedText        ; the space the files need, "1.3 MB"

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

; A run that was killed may have left $R1.new and $R1.old: a $R1.old
; without a $R1 (killed between the moves) is put back, the rest goes.
Function ${un}RemoveLeftovers
  Push $0
  ${IfNot} ${FileExists} "$R1"
  ${AndIf} ${FileExists} "$R1.old"
    System::Call 'kernel32::MoveFileExW(w "$R1.old", w "$R1", i 0) i .r0'
  ${EndIf}
  Delete "$R1.old"
  Delete "$R1.new"
  Pop $0
FunctionEnd

; The left-overs of a killed run beside both files, and an entry of ours
; without DisplayName (never listed: the values of a killed first install).
Function ${un}RemoveKilledRun
  Push $R1
  Push $0
  StrCpy $R1 "$ScrPath"
  Call ${un}RemoveLeftovers
  StrCpy $R1 "$INSTDIR\uninstall.exe"
  Call ${un}RemoveLeftovers
  ; An install writes Publisher first: a key without it is not of ours.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "Publisher"
  ${If} $0 == "${PUBLISHER}"
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "DisplayName"
    ${If} $0 == ""
      DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    ${EndIf}
  ${EndIf}
  ClearErrors
  Pop $0
  Pop $R1
FunctionEnd

; Removes the folders above $INSTDIR that the install made, up to $R1, if
; they are empty.
Function ${un}RemoveCreatedParents
  Push $0
  Push $1
  ${If} $R1 != ""
    StrCpy $0 "$INSTDIR"
    ${Do}
      ${GetParent} "$0" $1
      ${If} $1 == ""
      ${OrIf} $1 == $0
        ${ExitDo}
      ${EndIf}
      RMDir "$1"
      ${If} $1 == $R1
        ${ExitDo}
      ${EndIf}
      StrCpy $0 $1
    ${Loop}
  ${EndIf}
  Pop $1
  Pop $0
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
  !insertmacro RefuseWith 2 "${text}"
!macroend
!macro RefuseWith code text
  SetErrorLevel ${code}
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
  StrCpy $Downgrade 0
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
    ${ElseIf} $R0 == "/DOWNGRADE"
      StrCpy $Downgrade 1
    ${Else}
      !insertmacro Refuse "Unknown option $R0.$\n$\nFrostelSetup takes /S (silent), /ALLUSERS, /CURRENTUSER, /MAKECURRENT, /DOWNGRADE and /D=FOLDER (the folder of an install only for you, last on the line)."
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

; The installed version $1 of the kind on the stack, as a line for the first
; page, on the stack.
Function UpgradeText
  Exch $3
  Push $4
  ${VersionCompare} "$1" "${VERSION}" $4
  ${If} $4 == 2
    StrCpy $3 "Upgrading Frostel $1 to ${VERSION} (installed $3)."
  ${ElseIf} $4 == 1
    StrCpy $3 "Frostel $1, newer than this ${VERSION}, is installed $3."
  ${Else}
    StrCpy $3 "Frostel ${VERSION} is installed $3 already: this installs it again."
  ${EndIf}
  Pop $4
  Exch $3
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
  ; What is installed already, of either kind.
  StrCpy $2 ""
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayName"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 != ""
  ${AndIf} $1 != ""
    Push "for all users"
    Call UpgradeText
    Pop $2
  ${EndIf}
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayName"
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 != ""
  ${AndIf} $1 != ""
    Push "only for you"
    Call UpgradeText
    Pop $0
    ${If} $2 != ""
      StrCpy $2 "$2$\n"
    ${EndIf}
    StrCpy $2 "$2$0"
  ${EndIf}
  ${If} $2 != ""
    ${NSD_CreateLabel} 0 106u 100% 24u "$2"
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

; Puts back one file: $R1 the file, $R2 1 when the old one was kept as
; $R1.old, $R3 1 when the new one was moved into place.
Function UndoFile
  Push $0
  ${If} $R2 == 1
    ${If} $R3 == 1
    ${OrIfNot} ${FileExists} "$R1"
      System::Call 'kernel32::MoveFileExW(w "$R1.old", w "$R1", i 1) i .r0'
    ${Else}
      ; Still the old file under its name: .old is its second name.
      Delete "$R1.old"
    ${EndIf}
  ${ElseIf} $R3 == 1
    Delete "$R1"
  ${EndIf}
  Delete "$R1.new"
  Pop $0
FunctionEnd

; Puts back what the install changed so far ($EntryExisted and the other
; step variables say what that is), newest first.
Function UndoInstall
  Push $R1
  Push $R2
  Push $R3
  StrCpy $R1 "$ScrPath"
  StrCpy $R2 $MovedOldScr
  StrCpy $R3 $PlacedScr
  Call UndoFile
  StrCpy $R1 "$INSTDIR\uninstall.exe"
  StrCpy $R2 $MovedOldUninstaller
  StrCpy $R3 $PlacedUninstaller
  Call UndoFile
  ${If} $CreatedDir == 1
    RMDir "$INSTDIR"
    StrCpy $R1 $CreatedTop
    Call RemoveCreatedParents
  ${EndIf}
  ${If} $EntryExisted == 0
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
  StrCpy $PlacedUninstaller 0
  StrCpy $MovedOldUninstaller 0
  StrCpy $PlacedScr 0
  StrCpy $MovedOldScr 0
  StrCpy $CreatedDir 0
  StrCpy $CreatedTop ""
  StrCpy $EntryExisted 1
  Pop $R3
  Pop $R2
  Pop $R1
FunctionEnd

; Whatever ends the install early (an Abort of NSIS's own too) undoes it.
Function .onInstFailed
  Call UndoInstall
FunctionEnd

; Moves FILE.new over FILE, keeping the old FILE (if any) as FILE.old; sets
; the two step variables. $R0 is 1 when a step failed (nothing of FILE
; changed but what the variables say), else 0.
!macro PlaceFile file movedVar placedVar
  StrCpy $R0 1
  StrCpy $0 1
  ${If} ${FileExists} "${file}"
    Delete "${file}.old"
    ; A second name keeps the old file under its own until the move.
    System::Call 'kernel32::CreateHardLinkW(w "${file}.old", w "${file}", p 0) i .r0'
    ${If} $0 = 0
      System::Call 'kernel32::MoveFileExW(w "${file}", w "${file}.old", i 0) i .r0'
    ${EndIf}
    ${If} $0 <> 0
      StrCpy ${movedVar} 1
    ${EndIf}
  ${EndIf}
  ${If} $0 <> 0
    ; MOVEFILE_REPLACE_EXISTING: one step from the old file to the new.
    System::Call 'kernel32::MoveFileExW(w "${file}.new", w "${file}", i 1) i .r0'
    ${If} $0 <> 0
      StrCpy ${placedVar} 1
      StrCpy $R0 0
    ${EndIf}
  ${EndIf}
!macroend

; Copies $R1 (in the installer's own folder) to $R2; $R0 is "" when it did,
; else why not, for a person: $R3 names what was written.
Function CopyNewFile
  Push $0
  Push $1
  StrCpy $R0 ""
  System::Call 'kernel32::CopyFileW(w "$R1", w "$R2", i 0) i .r0 ?e'
  Pop $1
  ${If} $0 = 0
    ; ERROR_HANDLE_DISK_FULL, ERROR_DISK_FULL
    ${If} $1 = 39
    ${OrIf} $1 = 112
      StrCpy $0 $R2 2
      StrCpy $R0 "Not enough space on $0 ${U+2014} Frostel needs $NeedText. Nothing was installed."
    ${Else}
      StrCpy $R0 "$R3: nothing was installed."
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; $R0: the size of the file $R1 in KiB, rounded up to whole 4 KiB blocks.
Function FileKiB
  Push $0
  StrCpy $R0 0
  ClearErrors
  FileOpen $0 "$R1" r
  ${IfNot} ${Errors}
    FileSeek $0 0 END $R0
    FileClose $0
  ${EndIf}
  IntOp $R0 $R0 + 4095
  IntOp $R0 $R0 / 4096
  IntOp $R0 $R0 * 4
  Pop $0
FunctionEnd

; $R0: 1 when the folder $R1 has $R2 KiB free (or its free space cannot be
; told), else 0.
Function HasSpace
  Push $0
  Push $1
  StrCpy $R0 1
  System::Call 'kernel32::GetDiskFreeSpaceExW(w "$R1", *l .r0, *l, *l) i .r1'
  ${If} $1 <> 0
    System::Int64Op $0 / 1024
    Pop $0
    System::Int64Op $0 < $R2
    Pop $1
    ${If} $1 = 1
      StrCpy $R0 0
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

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
; already), for making Frostel current once the entry is complete. Previous*: the saver before this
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
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "MadeCurrent" "1"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "MadeCurrentUser" "$6"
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
  StrCpy $CreatedTop ""
  StrCpy $MovedOldScr 0
  StrCpy $PlacedScr 0
  StrCpy $MovedOldUninstaller 0
  StrCpy $PlacedUninstaller 0

  ; A newer Frostel of this kind stays unless /DOWNGRADE (or Yes) says.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "DisplayName"
  ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 != ""
  ${AndIf} $1 != ""
    ${VersionCompare} "$1" "${VERSION}" $2
    ${If} $2 == 1
      ${If} $Downgrade != 1
        SetErrorLevel 3
        ${If} ${Silent}
          Abort "Frostel $1 is installed, newer than this ${VERSION}: nothing was installed."
        ${EndIf}
        MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "Frostel $1 is installed, newer than this Frostel ${VERSION}.$\n$\nReplace it with the older ${VERSION}?" IDYES +2
        Abort "Frostel $1 is installed, newer than this ${VERSION}: nothing was installed."
        SetErrorLevel 0
      ${EndIf}
      DetailPrint "Replacing Frostel $1 with the older ${VERSION}"
    ${ElseIf} $2 == 2
      DetailPrint "Upgrading Frostel $1 to ${VERSION}"
    ${Else}
      DetailPrint "Installing Frostel ${VERSION} again"
    ${EndIf}
  ${EndIf}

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
  Call RemoveKilledRun
  ; The uninstall entry can be written: the rights are there. A key made
  ; here (never listed: no DisplayName yet) goes again if the install fails.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "DisplayName"
  ${If} $0 == ""
    StrCpy $EntryExisted 0
  ${EndIf}
  ClearErrors
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  ${If} ${Errors}
    StrCpy $EntryExisted 1
    !insertmacro FailInstall "Frostel cannot be registered for all users: administrator rights are needed. Install it only for you (/CURRENTUSER)."
  ${EndIf}

  ; The folders above $INSTDIR that are not there yet.
  StrCpy $0 "$INSTDIR"
  ${Do}
    ${GetParent} "$0" $1
    ${If} $1 == ""
    ${OrIf} $1 == $0
    ${OrIf} ${FileExists} "$1\*.*"
      ${ExitDo}
    ${EndIf}
    StrCpy $CreatedTop $1
    StrCpy $0 $1
  ${Loop}
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $CreatedDir 1
  ${EndIf}
  ClearErrors
  CreateDirectory "$INSTDIR"
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "$INSTDIR\*.*"
    !insertmacro FailInstall "The folder $INSTDIR cannot be made: nothing was installed."
  ${EndIf}

  ; Both files in the installer's own folder first: their size is known
  ; before anything is written beside the installed ones.
  InitPluginsDir
  ClearErrors
  WriteUninstaller "$PLUGINSDIR\uninstall.exe"
  File "/oname=$PLUGINSDIR\Frostel.scr" "${SCR}"
  ${If} ${Errors}
    !insertmacro FailInstall "Frostel cannot be unpacked into $PLUGINSDIR: nothing was installed."
  ${EndIf}
  StrCpy $R1 "$PLUGINSDIR\Frostel.scr"
  Call FileKiB
  StrCpy $3 $R0
  StrCpy $R1 "$PLUGINSDIR\uninstall.exe"
  Call FileKiB
  StrCpy $4 $R0
  IntOp $0 $3 + $4
  IntOp $0 $0 * 10
  IntOp $0 $0 + 1023
  IntOp $0 $0 / 1024
  IntOp $1 $0 / 10
  IntOp $2 $0 % 10
  StrCpy $NeedText "$1.$2 MB"
  ; Each folder the space of its file, both where they share a drive.
  StrCpy $5 $ScrPath 3
  StrCpy $6 $INSTDIR 3
  ${If} $5 == $6
    IntOp $4 $4 + $3
    StrCpy $3 0
  ${EndIf}
  ${GetParent} "$ScrPath" $R1
  StrCpy $R2 $3
  Call HasSpace
  StrCpy $7 $R0
  StrCpy $R1 "$INSTDIR"
  StrCpy $R2 $4
  Call HasSpace
  ${If} $R0 = 0
  ${OrIf} $7 = 0
    StrCpy $5 $INSTDIR 2
    ${If} $7 = 0
      StrCpy $5 $ScrPath 2
    ${EndIf}
    !insertmacro FailInstall "Not enough space on $5 ${U+2014} Frostel needs $NeedText. Nothing was installed."
  ${EndIf}

  ; The uninstaller first: a Frostel.scr in place always has one.
  StrCpy $R1 "$PLUGINSDIR\uninstall.exe"
  StrCpy $R2 "$INSTDIR\uninstall.exe.new"
  StrCpy $R3 "The uninstaller cannot be written to $INSTDIR"
  Call CopyNewFile
  ${If} $R0 != ""
    !insertmacro FailInstall "$R0"
  ${EndIf}
  !insertmacro PlaceFile "$INSTDIR\uninstall.exe" $MovedOldUninstaller $PlacedUninstaller
  ${If} $R0 <> 0
    !insertmacro FailInstall "The uninstaller cannot be replaced in $INSTDIR: nothing was installed."
  ${EndIf}
  StrCpy $R1 "$PLUGINSDIR\Frostel.scr"
  StrCpy $R2 "$ScrPath.new"
  StrCpy $R3 "Frostel.scr cannot be written to $ScrPath"
  Call CopyNewFile
  ${If} $R0 != ""
    !insertmacro FailInstall "$R0"
  ${EndIf}
  !insertmacro PlaceFile "$ScrPath" $MovedOldScr $PlacedScr
  ${If} $R0 <> 0
    !insertmacro FailInstall "Frostel.scr cannot be replaced at $ScrPath: nothing was installed."
  ${EndIf}
  ; The old Frostel.scr can only be deleted when nothing runs it (one may
  ; have started since the check).
  ${If} $MovedOldScr == 1
    ClearErrors
    Delete "$ScrPath.old"
    ${If} ${Errors}
    ${OrIf} ${FileExists} "$ScrPath.old"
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

  ; The entry: every value first, DisplayName last.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "VersionMajor" ${VERSION_MAJOR}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "VersionMinor" ${VERSION_MINOR}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$ScrPath"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "ScreenSaver" "$ScrPath"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "https://quarlen.example/frostel/"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; An upgrade keeps what the first install made.
  ${If} $CreatedTop != ""
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "CreatedParentFolder" "$CreatedTop"
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${GetSize} "$SYSDIR" "/M=Frostel.scr /S=0K /G=0" $3 $1 $2
  ${If} $AllUsers == 1
    IntOp $0 $0 + $3
  ${EndIf}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  ${If} $MakeCurrent == 1
    Call MakeFrostelCurrent
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  ${If} $AllUsers == 1
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Frostel Screen Saver (all users)"
  ${Else}
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Frostel Screen Saver (current user)"
  ${EndIf}
  SetDetailsPrint listonly
  DetailPrint "Registered Frostel with Apps & features."

  ${If} $MakeCurrent == 1
    WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$ScrPath"
    WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
    DetailPrint "Frostel is now the current screen saver."
  ${EndIf}

  ${If} $AllUsers == 1
    StrCpy $FinishText "Frostel is installed for all users of this computer as $ScrPath, its uninstaller in $INSTDIR. Pick it in the Screen Saver settings (Settings... shows its own settings there).$\r$\n$\r$\nTo remove it, use Apps && features."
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

; $R0: what /REMOVESETTINGS removes, as the check box says it; $R1 1 when
; that includes this computer's settings (the ones under HKLM, which the
; saver reads where the user has none of its own). A per-user uninstall
; keeps them while the install for all users is there, and where this user
; may not change them.
Function un.SettingsScope
  Push $0
  Push $1
  StrCpy $R1 0
  StrCpy $R0 "Also remove my Frostel &settings"
  ; HKEY_LOCAL_MACHINE; KEY_READ, or DELETE | KEY_SET_VALUE.
  System::Call 'advapi32::RegOpenKeyExW(p 0x80000002, w "${SETTINGS_KEY}", i 0, i 0x20019, *p .r0) i .r1'
  ${If} $1 = 0
    System::Call 'advapi32::RegCloseKey(p r0)'
    StrCpy $R1 1
    ${If} $AllUsers == 0
      ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "DisplayName"
      ${If} $1 != ""
        StrCpy $R1 0
        StrCpy $R0 "Also remove my Frostel &settings (the install for all users keeps this computer's)"
      ${Else}
        System::Call 'advapi32::RegOpenKeyExW(p 0x80000002, w "${SETTINGS_KEY}", i 0, i 0x10002, *p .r0) i .r1'
        ${If} $1 = 0
          System::Call 'advapi32::RegCloseKey(p r0)'
        ${Else}
          StrCpy $R1 0
          StrCpy $R0 "Also remove my Frostel &settings (this computer's need administrator rights)"
        ${EndIf}
      ${EndIf}
    ${EndIf}
    ${If} $R1 == 1
      StrCpy $R0 "Also remove the Frostel &settings: mine and this computer's"
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

Function un.OptionsPage
  Call un.SettingsScope
  !insertmacro MUI_HEADER_TEXT "Uninstall Frostel" "Remove the Frostel screen saver from this computer."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "Frostel will be removed. If it is the current screen saver, the one before it becomes current again."
  Pop $0
  ${NSD_CreateCheckBox} 10u 34u 100% 12u "$R0"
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
  ; A killed install's Frostel.scr.old comes back first, so that what is
  ; removed below is the install as it was.
  Call un.RemoveKilledRun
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
  ; The entry goes before the uninstaller it names.
  StrCpy $R1 ""
  StrCpy $2 0
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    ReadRegStr $R1 SHCTX "${UNINSTALL_KEY}" "CreatedParentFolder"
    ReadRegStr $2 SHCTX "${UNINSTALL_KEY}" "CreatedProgramsFolder"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} $AllUsers == 0
    ${If} $2 == 1
      ; What an entry of an older installer says.
      RMDir "$LOCALAPPDATA\Programs"
    ${EndIf}
    Call un.RemoveCreatedParents
  ${EndIf}
  SetDetailsPrint listonly
  DetailPrint "Removed $INSTDIR\uninstall.exe and the Apps & features entry."

  ${If} $RemoveSettings == 1
    Call un.SettingsScope
    SetDetailsPrint none
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKCU "Software\Quarlen"
    ${If} $R1 == 1
      DeleteRegKey HKLM "${SETTINGS_KEY}"
      DeleteRegKey /ifempty HKLM "Software\Quarlen"
    ${EndIf}
    SetDetailsPrint listonly
    DetailPrint "The Frostel settings are removed."
  ${EndIf}
  SetDetailsPrint both
SectionEnd
