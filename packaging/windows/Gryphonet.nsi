; The Windows installer of both programs: Start-menu shortcuts with Russian
; names, an entry in Add/Remove Programs, and a silent mode (/S) for both the
; installer and the uninstaller. Built by the target `windows_installer`:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DPROGRAMS=dir -DICON=file.ico
;            -DOUTFILE=file Gryphonet.nsi
; PROGRAMS holds Gryphonet.exe and GryphonetFirst.exe; ICON is the installer's icon.

Unicode true
; A 64-bit installer for 64-bit programs: it writes the 64-bit registry and
; Program Files without redirection, and needs no 32-bit subsystem.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!ifndef VERSION | PROGRAMS | OUTFILE | ICON
  !error "VERSION, PROGRAMS, OUTFILE and ICON must be defined"
!endif

!define PRODUCT "Gryphonet"
!define PUBLISHER "The Gryphonet developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Gryphonet"
!define MENU_FOLDER "Кроссворд «Герб Грифоновых»"
!define SHORTCUT "Кроссворд «Герб Грифоновых»"
!define SHORTCUT_FIRST "Кроссворд «Герб Грифоновых» (первая редакция)"

Name "${SHORTCUT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Gryphonet"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "${SHORTCUT}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка кроссворда «Герб Грифоновых»"
VIAddVersionKey /LANG=1049 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "${PUBLISHER}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Gryphonet"
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}\Gryphonet.exe"
  File "${PROGRAMS}\GryphonetFirst.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${MENU_FOLDER}"
  CreateShortcut "$SMPROGRAMS\${MENU_FOLDER}\${SHORTCUT}.lnk" "$INSTDIR\Gryphonet.exe"
  CreateShortcut "$SMPROGRAMS\${MENU_FOLDER}\${SHORTCUT_FIRST}.lnk" "$INSTDIR\GryphonetFirst.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${SHORTCUT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\Gryphonet.exe$\",0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${MENU_FOLDER}\${SHORTCUT}.lnk"
  Delete "$SMPROGRAMS\${MENU_FOLDER}\${SHORTCUT_FIRST}.lnk"
  RMDir "$SMPROGRAMS\${MENU_FOLDER}"
  Delete "$INSTDIR\Gryphonet.exe"
  Delete "$INSTDIR\GryphonetFirst.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
