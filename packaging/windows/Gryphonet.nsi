; The Windows installer of both programs, for all users (with administrator
; rights) or for the current user alone (without them): Start-menu shortcuts
; with Russian names, an optional desktop shortcut, an entry in Add/Remove
; Programs, and a silent mode (/S) for both the installer and the uninstaller.
; It runs on 32- and 64-bit Windows and installs the programs built for the
; machine. Built by the target `windows_installer`:
;   makensis -INPUTCHARSET UTF8 -DIDENTITY=identity.nsh -DPROGRAMS_X64=dir
;            -DPROGRAMS_X86=dir -DICON=file.ico -DWIZARD=file.bmp -DOUTFILE=file
;            Gryphonet.nsi
; Each PROGRAMS_ folder holds Gryphonet.exe and GryphonetFirst.exe; ICON is the
; installer's icon; WIZARD the 164 x 314 picture of the welcome and finish pages;
; IDENTITY defines VERSION and the names (identity.nsh.in).
;
; Command line: /S silent; /AllUsers or /CurrentUser; /DesktopShortcut also puts
; a shortcut on the desktop; /D=folder (last) the install folder.

Unicode true
; A 32-bit installer runs on every Windows; on a 64-bit one it writes the
; 64-bit registry view and Program Files.
Target x86-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!ifndef IDENTITY | PROGRAMS_X64 | PROGRAMS_X86 | OUTFILE | ICON | WIZARD
  !error "IDENTITY, PROGRAMS_X64, PROGRAMS_X86, OUTFILE, ICON and WIZARD must be defined"
!endif
!include "${IDENTITY}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Gryphonet"
!define MENU_FOLDER "${PRODUCT_RU}"
!define SHORTCUT "${PRODUCT_RU}"
!define SHORTCUT_FIRST "${PRODUCT_RU} (первая редакция)"

; The name stands where Russian wants the genitive: "Установка кроссворда …",
; "мастер удаления кроссворда …"; the texts that want another case are our own.
Name "кроссворда «Герб Грифоновых»"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT_RU} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow
; The sizes on the folder page are written by DirectoryShow, with a decimal
; comma: NSIS's own have a point.
SpaceTexts none

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
!macro VERSION_KEYS LANG COMPANY PRODUCT COPYRIGHT DESCRIPTION
  VIAddVersionKey /LANG=${LANG} "CompanyName" "${COMPANY}"
  VIAddVersionKey /LANG=${LANG} "ProductName" "${PRODUCT}"
  VIAddVersionKey /LANG=${LANG} "LegalCopyright" "${COPYRIGHT}"
  VIAddVersionKey /LANG=${LANG} "FileDescription" "${DESCRIPTION}"
  VIAddVersionKey /LANG=${LANG} "FileVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANG} "ProductVersion" "${VERSION}"
!macroend
!insertmacro VERSION_KEYS 1049 "${COMPANY_RU}" "${PRODUCT_RU}" "${COPYRIGHT_RU}" \
  "Установка кроссворда «Герб Грифоновых»"
!insertmacro VERSION_KEYS 1033 "${COMPANY_EN}" "${PRODUCT_EN}" "${COPYRIGHT_EN}" \
  "Setup of ${PRODUCT_EN}"

; All users when run by an administrator (who may choose the current user
; alone), the current user alone otherwise.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "Gryphonet"
!define MULTIUSER_USE_PROGRAMFILES64
; The uninstaller finds the kind of install by where its entry is.
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "UninstallString"
!define MULTIUSER_INSTALLMODEPAGE_TEXT_TOP \
  "Кроссворд можно установить только для себя или для всех пользователей этого компьютера. $(^ClickNext)"
!include "MultiUser.nsh"
!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

; Titles that fit the pages' two lines.
!define MUI_WELCOMEPAGE_TITLE "Установка кроссворда «Герб Грифоновых»"
!define MUI_WELCOMEPAGE_TEXT \
  "Программа установит на этот компьютер кроссворд «Герб Грифоновых» по геральдике, в полной и в первой редакции.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!define MUI_DIRECTORYPAGE_TEXT_TOP \
  "Программа установит кроссворд «Герб Грифоновых» в эту папку. Чтобы выбрать другую, нажмите кнопку «Обзор...». $_CLICK"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW DirectoryShow
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Установка кроссворда «Герб Грифоновых» завершена"
!define MUI_FINISHPAGE_TEXT \
  "Кроссворд «Герб Грифоновых» установлен: он есть в меню «Пуск».$\r$\n$\r$\nНажмите кнопку «Готово», чтобы закрыть мастер."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "&Запустить кроссворд"
!define MUI_FINISHPAGE_RUN_FUNCTION RunAsUser
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Создать &ярлык на рабочем столе"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION CreateDesktopShortcut
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP \
  "Кроссворд «Герб Грифоновых» будет удалён с этого компьютера. $_CLICK"
!define MUI_PAGE_HEADER_SUBTEXT "Удаление кроссворда «Герб Грифоновых» с компьютера."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Удаление кроссворда «Герб Грифоновых» завершено"
!define MUI_FINISHPAGE_TEXT \
  "Кроссворд «Герб Грифоновых» удалён с этого компьютера.$\r$\n$\r$\nНажмите кнопку «Готово», чтобы закрыть мастер."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "Russian"
; The page's heading in the case it wants, in place of the language file's.
!pragma warning push
!pragma warning disable 6030
LangString MULTIUSER_TEXT_INSTALLMODE_SUBTITLE ${LANG_RUSSIAN} \
  "Выберите, для кого установить кроссворд «Герб Грифоновых»."
; The language file's texts that name a button, with its name in «…» as every
; other text has it, and the button "Обзор..." as the folder page names it.
LangString ^BrowseBtn ${LANG_RUSSIAN} "О&бзор..."
LangString ^ClickNext ${LANG_RUSSIAN} "Нажмите кнопку «Далее» для продолжения."
LangString ^ClickInstall ${LANG_RUSSIAN} "Нажмите кнопку «Установить», чтобы установить программу."
LangString ^ClickUninstall ${LANG_RUSSIAN} "Нажмите кнопку «Удалить», чтобы удалить программу."
LangString ^FileError ${LANG_RUSSIAN} \
  "Невозможно открыть файл для записи:$\r$\n$\t«$0»$\r$\n«Прервать»: остановить установку;$\r$\n«Повтор»: повторить попытку;$\r$\n«Пропуск»: пропустить это действие."
LangString ^FileError_NoIgnore ${LANG_RUSSIAN} \
  "Невозможно открыть файл для записи:$\r$\n$\t«$0»$\r$\n«Повтор»: повторить попытку;$\r$\n«Отмена»: прервать процесс установки."
!pragma warning pop

Var DesktopShortcut

; The 64-bit registry view on a 64-bit Windows, before the install mode is
; read from it.
!macro ViewOfTheMachine
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

Function .onInit
  !insertmacro ViewOfTheMachine
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/DesktopShortcut" $R1
  ${IfNot} ${Errors}
    StrCpy $DesktopShortcut 1
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro ViewOfTheMachine
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; "Запустить кроссворд" on the last page: the desktop's shell starts the game,
; as the user who is logged on, not with the administrator's rights that an
; install for all users runs with.
Function RunAsUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\Gryphonet.exe"'
FunctionEnd

; A size with one decimal after a comma, rounded down as NSIS rounds its own:
; AMOUNT (kilobytes or megabytes) in UNIT, 1024 of them, into RESULT, as
; "4,5 Мбайт".
!macro SIZE_TEXT AMOUNT UNIT RESULT
  IntOp $R8 ${AMOUNT} * 10
  IntOp $R8 $R8 / 1024
  IntOp $R8 $R8 % 10
  IntOp $R9 ${AMOUNT} / 1024
  StrCpy ${RESULT} "$R9,$R8 ${UNIT}"
!macroend

; The folder page's lines of the room the programs take and the room the
; folder's drive has, in place of NSIS's.
Var SpaceRequired
Var SpaceAvailable
Function DirectoryShow
  FindWindow $R0 "#32770" "" $HWNDPARENT
  GetDlgItem $SpaceRequired $R0 1023
  GetDlgItem $SpaceAvailable $R0 1024
  SectionGetSize 0 $R1
  !insertmacro SIZE_TEXT $R1 "Мбайт" $R1
  SendMessage $SpaceRequired ${WM_SETTEXT} 0 "STR:Требуется на диске: $R1"
  ShowWindow $SpaceRequired ${SW_SHOW}
  ShowWindow $SpaceAvailable ${SW_SHOW}
  Call ShowSpaceAvailable
FunctionEnd

Function ShowSpaceAvailable
  ${GetRoot} "$INSTDIR" $R2
  ClearErrors
  ${DriveSpace} "$R2\" "/D=F /S=M" $R3
  ${If} ${Errors}
    SendMessage $SpaceAvailable ${WM_SETTEXT} 0 "STR:"
  ${Else}
    !insertmacro SIZE_TEXT $R3 "Гбайт" $R3
    SendMessage $SpaceAvailable ${WM_SETTEXT} 0 "STR:Доступно на диске: $R3"
  ${EndIf}
FunctionEnd

; Each change of the folder: the room on its drive.
Function .onVerifyInstDir
  ${If} $SpaceAvailable != ""
    Call ShowSpaceAvailable
  ${EndIf}
FunctionEnd

Function CreateDesktopShortcut
  CreateShortcut "$DESKTOP\${SHORTCUT}.lnk" "$INSTDIR\Gryphonet.exe"
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  ${If} ${RunningX64}
    File "${PROGRAMS_X64}\Gryphonet.exe"
    File "${PROGRAMS_X64}\GryphonetFirst.exe"
  ${Else}
    File "${PROGRAMS_X86}\Gryphonet.exe"
    File "${PROGRAMS_X86}\GryphonetFirst.exe"
  ${EndIf}
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${MENU_FOLDER}"
  CreateShortcut "$SMPROGRAMS\${MENU_FOLDER}\${SHORTCUT}.lnk" "$INSTDIR\Gryphonet.exe"
  CreateShortcut "$SMPROGRAMS\${MENU_FOLDER}\${SHORTCUT_FIRST}.lnk" "$INSTDIR\GryphonetFirst.exe"
  ${If} $DesktopShortcut == 1
    Call CreateDesktopShortcut
  ${EndIf}

  ; SHCTX: HKLM for all users, HKCU for the current user.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_RU}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\Gryphonet.exe$\",0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${COMPANY_RU}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
    "$\"$INSTDIR\uninstall.exe$\" /$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    "$\"$INSTDIR\uninstall.exe$\" /$MultiUser.InstallMode /S"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$DESKTOP\${SHORTCUT}.lnk"
  Delete "$SMPROGRAMS\${MENU_FOLDER}\${SHORTCUT}.lnk"
  Delete "$SMPROGRAMS\${MENU_FOLDER}\${SHORTCUT_FIRST}.lnk"
  RMDir "$SMPROGRAMS\${MENU_FOLDER}"
  Delete "$INSTDIR\Gryphonet.exe"
  Delete "$INSTDIR\GryphonetFirst.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The user's own program folder, which the install may have made, if it
  ; holds nothing else now.
  ${If} $MultiUser.InstallMode == CurrentUser
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; The uninstaller runs from a copy in a folder of its own in Temp; the copy
  ; is deleted at the next start of Windows, and so is its folder then. That
  ; asks for no restart.
  ${If} $EXEDIR != $INSTDIR
    RMDir /REBOOTOK "$EXEDIR"
    SetRebootFlag false
  ${EndIf}
SectionEnd
