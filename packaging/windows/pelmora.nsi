; The Windows installer of Pelmora, with the usual choice of who it is for: "for all users"
; (administrator rights: Program Files, the Start menu of every user, an entry under "Apps" for
; the machine) or "just for me" (no rights needed: the user's own programs folder,
; $LOCALAPPDATA\Programs\Pelmora, the user's own Start menu entry and "Apps" entry). Either
; uninstaller removes everything its install put there. The preferences the programs keep in
; the registry (HKEY_LOCAL_MACHINE\SOFTWARE\Pelmora, or a user's own under
; HKEY_CURRENT_USER\Software\Pelmora) stay. A silent install chooses with /AllUsers or
; /CurrentUser; without either, all users where the rights allow it.
; Made by cmake/PelmoraWindowsPackage.cmake: makensis -DVERSION=... -DBINDIR=... -DICON=...
; -DOUTFILE=... pelmora.nsi
; A 64-bit installer for the 64-bit programs.
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelmora"

; NSIS's MultiUser: asks for the rights the user has, and offers the page below only to one
; who has them.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "Pelmora"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODEPAGE_TEXT_ALLUSERS "Install for all users of this computer"
!define MULTIUSER_INSTALLMODEPAGE_TEXT_CURRENTUSER "Install just for me"
!include "MUI2.nsh"
!include "MultiUser.nsh"
!include "x64.nsh"

Name "Pelmora ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "Pelmora ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "Pelmora"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Pelmora setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Pelmora"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Pelmora needs 64-bit Windows."
    Abort
  ${EndIf}
  SetRegView 64
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
  ; The uninstaller goes with the install it belongs to, whoever starts it: one in the folder a
  ; "just for me" install recorded is that install's.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Call un.MultiUser.InstallMode.CurrentUser
  ${EndIf}
FunctionEnd

Section "Pelmora"
  SetOutPath "$INSTDIR"
  File "${BINDIR}\pelmora.exe"
  File "${BINDIR}\pelmora-cli.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Pelmora.lnk" "$INSTDIR\pelmora.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Pelmora"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Pelmora"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pelmora.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\pelmora.exe"
  Delete "$INSTDIR\pelmora-cli.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Pelmora.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
