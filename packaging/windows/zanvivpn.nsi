; The Windows installer: Zanvi VPN per machine, elevated, into Program Files, from the deployed
; folder. packaging/windows/make-installer runs makensis on it with these defines:
;   VERSION    the four-part version (0.2.1.6)
;   DEPLOY     the deployed folder (tests/win32/deploy)
;   GENERATED  the folder with install-files.nsh and remove-files.nsh, the deployed folder's
;              files as the installer writes and the uninstaller removes them
;   SIZE_KB    the installed size, for Apps & features
;   ICON       the program's icon
;   OUT        the installer to write
;   SIGN       (optional) the signing command for the installer and its uninstaller
;   FAST       (optional) stored, not compressed: quick to make, for tests
;
; Command line of the installer (besides NSIS's own /S and /D=FOLDER):
;   /NOSERVICE  leave the tunnel service out     /DESKTOP  add the desktop shortcut
;   /DOWNGRADE  install over a newer version without asking
; and of the uninstaller: /S, /REMOVEDATA (the user's data too). /UPGRADE is between
; installers: the installed version's uninstaller removes only its own program files.

Unicode true
Target amd64-unicode
RequestExecutionLevel admin
ManifestDPIAware true
ManifestSupportedOS all

!ifdef FAST
  SetCompress off
!else
  SetCompressor /SOLID lzma
!endif

!ifdef SIGN
  !finalize '"${SIGN}" "%1"' = 0
  !uninstfinalize '"${SIGN}" "%1"' = 0
!endif

!define PRODUCT "Zanvi VPN"
!define PUBLISHER "Zanvi VPN"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZanviVPN"
!define SERVICE_KEY "SYSTEM\CurrentControlSet\Services\ZanviVPN"
!define LINK "${PRODUCT}.lnk"
; Administrators and SYSTEM change the folder, users read and run it; nothing comes from the
; parent, so a folder outside Program Files is as closed as one inside. The tunnel service
; runs as SYSTEM what lies beside it.
!define FOLDER_SDDL "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"

Name "${PRODUCT}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINST_KEY}" InstallLocation
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "2026 Zanvi"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include Sections.nsh
!include WinMessages.nsh

Var OldVersion    ; the installed version, empty when none
Var OldDir        ; where it is installed
Var HadService    ; 1 when the tunnel service was registered before this run
Var UpgradeMode   ; uninstaller: 1 when a newer installer asked for the program files only

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${DEPLOY}/LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION RunAsUser
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the one for every other system language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString SecProgramName ${LANG_ENGLISH} "${PRODUCT}"
LangString SecProgramName ${LANG_RUSSIAN} "${PRODUCT}"
LangString SecProgramText ${LANG_ENGLISH} "The program, its tunnel core and the Start menu entry."
LangString SecProgramText ${LANG_RUSSIAN} "Программа, её ядро туннеля и ярлык в меню «Пуск»."
LangString SecServiceName ${LANG_ENGLISH} "Install the tunnel service"
LangString SecServiceName ${LANG_RUSSIAN} "Установить службу туннеля"
LangString SecServiceText ${LANG_ENGLISH} "Full-tunnel mode then needs no administrator rights. Without it, Zanvi VPN asks for them the first time you use that mode."
LangString SecServiceText ${LANG_RUSSIAN} "Тогда режиму «весь трафик» не нужны права администратора. Без неё Zanvi VPN запросит их при первом включении этого режима."
LangString SecDesktopName ${LANG_ENGLISH} "Desktop shortcut"
LangString SecDesktopName ${LANG_RUSSIAN} "Ярлык на рабочем столе"
LangString SecDesktopText ${LANG_ENGLISH} "A shortcut to Zanvi VPN on the desktop of every user."
LangString SecDesktopText ${LANG_RUSSIAN} "Ярлык Zanvi VPN на рабочем столе каждого пользователя."
LangString UnSecDataName ${LANG_ENGLISH} "Remove my data"
LangString UnSecDataName ${LANG_RUSSIAN} "Удалить мои данные"
LangString UnSecDataText ${LANG_ENGLISH} "Your keys, sign-in, settings and logs. Left unticked, they stay for a later installation."
LangString UnSecDataText ${LANG_RUSSIAN} "Ваши ключи, вход, настройки и журналы. Если не отмечено, они остаются для следующей установки."
LangString Downgrade ${LANG_ENGLISH} "A newer version of Zanvi VPN ($OldVersion) is installed.$\r$\n$\r$\nReplace it with the older version ${VERSION}?"
LangString Downgrade ${LANG_RUSSIAN} "Установлена более новая версия Zanvi VPN ($OldVersion).$\r$\n$\r$\nЗаменить её более старой версией ${VERSION}?"
LangString Closing ${LANG_ENGLISH} "Asking Zanvi VPN to close..."
LangString Closing ${LANG_RUSSIAN} "Просим Zanvi VPN закрыться..."
LangString StillRunning ${LANG_ENGLISH} "Zanvi VPN is still running, perhaps for another user of this computer.$\r$\n$\r$\nClose it, then press Retry."
LangString StillRunning ${LANG_RUSSIAN} "Zanvi VPN всё ещё работает, возможно у другого пользователя этого компьютера.$\r$\n$\r$\nЗакройте программу и нажмите «Повтор»."
LangString ServiceOutside ${LANG_ENGLISH} "The tunnel service was not installed: it runs as SYSTEM, so it installs only from Program Files.$\r$\n$\r$\nZanvi VPN works in proxy mode. For full-tunnel mode, install it into Program Files."
LangString ServiceOutside ${LANG_RUSSIAN} "Служба туннеля не установлена: она работает от имени SYSTEM и ставится только из Program Files.$\r$\n$\r$\nZanvi VPN работает в режиме прокси. Для режима «весь трафик» установите программу в Program Files."
LangString ServiceFailed ${LANG_ENGLISH} "The tunnel service could not be installed (code $0). Zanvi VPN will offer to install it when full-tunnel mode is first used."
LangString ServiceFailed ${LANG_RUSSIAN} "Не удалось установить службу туннеля (код $0). Zanvi VPN предложит установить её при первом включении режима «весь трафик»."
LangString FolderOpen ${LANG_ENGLISH} "The folder's access rights were left as they are (code $1)."
LangString FolderOpen ${LANG_RUSSIAN} "Права доступа к папке оставлены как были (код $1)."

; ---- shared by the installer and the uninstaller ----------------------------------------------

!macro APP_FUNCTIONS un
; Pushes 1 while the window program runs: every instance holds "Global\ZanviVPN-App" whatever
; the session, and "ZanviVPN-App" in its own.
Function ${un}AppRunning
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Global\ZanviVPN-App") p .r0'
  ${If} $0 == 0
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "ZanviVPN-App") p .r0'
  ${EndIf}
  ${If} $0 == 0
    Push 0
  ${Else}
    System::Call 'kernel32::CloseHandle(p r0)'
    Push 1
  ${EndIf}
FunctionEnd

; Files are never replaced or removed under the running program: its windows are asked to close,
; as their close button would (it then stops its tunnel and proxy), and then the user is.
Function ${un}CloseRunningApp
  Call ${un}AppRunning
  Pop $0
  ${If} $0 == 0
    Return
  ${EndIf}
  DetailPrint "$(Closing)"
  retry:
  ; Asked again while it runs: a program still starting has no window yet.
  ${For} $2 1 40
    StrCpy $1 0
    ${Do}
      FindWindow $1 "" "${PRODUCT}" 0 $1
      ${If} $1 == 0
        ${Break}
      ${EndIf}
      System::Call 'user32::PostMessageW(p r1, i ${WM_CLOSE}, p 0, p 0)'
    ${Loop}
    Sleep 500
    Call ${un}AppRunning
    Pop $0
    ${If} $0 == 0
      Return
    ${EndIf}
  ${Next}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillRunning)" /SD IDCANCEL IDRETRY retry
  SetErrorLevel 4
  Abort
FunctionEnd
!macroend
!insertmacro APP_FUNCTIONS ""
!insertmacro APP_FUNCTIONS "un."

; ---- the installer ----------------------------------------------------------------------------

; Only a folder this run makes, or one of ours, gets the closed access rights: a folder the user
; already had keeps its own.
Function ProtectFolder
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${FOLDER_SDDL}", i 1, *p .r0, p 0) i .r1'
  ${If} $1 == 0
    StrCpy $1 "SDDL"
    DetailPrint "$(FolderOpen)"
    Return
  ${EndIf}
  System::Call 'advapi32::GetSecurityDescriptorDacl(p r0, *i .r2, *p .r3, *i .r4) i .r1'
  ; DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION
  System::Call 'advapi32::SetNamedSecurityInfoW(w "$INSTDIR", i 1, i 0x80000004, p 0, p 0, p r3, p 0) i .r1'
  System::Call 'kernel32::LocalFree(p r0)'
  ${If} $1 != 0
    DetailPrint "$(FolderOpen)"
  ${EndIf}
FunctionEnd

; Started from the elevated installer the program would run elevated too: the shell starts it
; as the user's own.
Function RunAsUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\zanvivpn.exe"'
FunctionEnd

Section "!$(SecProgramName)" SecProgram
  SectionIn RO
  SetShellVarContext all
  SetRegView 64
  Call CloseRunningApp
  StrCpy $5 0
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $5 1
  ${ElseIf} $INSTDIR == $OldDir
    StrCpy $5 1
  ${EndIf}
  ; The running service holds its program and its core: it stops before files change.
  ${If} $OldDir != ""
  ${AndIf} ${FileExists} "$OldDir\zanvivpn-service.exe"
    nsExec::ExecToLog '"$OldDir\zanvivpn-service.exe" stop'
    Pop $0
  ${EndIf}
  ; The installed version's files go first, as that version lists them.
  ${If} $OldDir != ""
  ${AndIf} ${FileExists} "$OldDir\uninstall.exe"
    ExecWait '"$OldDir\uninstall.exe" /S /UPGRADE _?=$OldDir' $0
    ${If} $OldDir != $INSTDIR
      Delete "$OldDir\uninstall.exe"
      RMDir "$OldDir"
    ${EndIf}
  ${EndIf}
  CreateDirectory "$INSTDIR"
  ${If} $5 == 1
    Call ProtectFolder
  ${EndIf}
  !include "${GENERATED}/install-files.nsh"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${LINK}" "$INSTDIR\zanvivpn.exe" "" "$INSTDIR\zanvivpn.exe" 0
  WriteRegStr HKLM "${UNINST_KEY}" DisplayName "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" Publisher "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" DisplayIcon "$INSTDIR\zanvivpn.exe,0"
  WriteRegStr HKLM "${UNINST_KEY}" InstallLocation "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" UninstallString '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" QuietUninstallString '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" EstimatedSize ${SIZE_KB}
  WriteRegDWORD HKLM "${UNINST_KEY}" NoModify 1
  WriteRegDWORD HKLM "${UNINST_KEY}" NoRepair 1
SectionEnd

; Chosen here, done at the end, once every file is in place.
Section "$(SecServiceName)" SecService
SectionEnd

Section /o "$(SecDesktopName)" SecDesktop
  CreateShortCut "$DESKTOP\${LINK}" "$INSTDIR\zanvivpn.exe" "" "$INSTDIR\zanvivpn.exe" 0
SectionEnd

Section "-service and shortcuts"
  ${If} ${SectionIsSelected} ${SecService}
    ; install also restarts a service that was there: it runs the new files now.
    nsExec::ExecToLog '"$INSTDIR\zanvivpn-service.exe" install'
    Pop $0
    ${If} $0 == 2
      MessageBox MB_OK|MB_ICONINFORMATION "$(ServiceOutside)" /SD IDOK
    ${ElseIf} $0 != 0
      MessageBox MB_OK|MB_ICONEXCLAMATION "$(ServiceFailed)" /SD IDOK
    ${EndIf}
  ${ElseIf} $HadService == 1
    nsExec::ExecToLog '"$INSTDIR\zanvivpn-service.exe" uninstall'
    Pop $0
  ${EndIf}
  ${IfNot} ${SectionIsSelected} ${SecDesktop}
    Delete "$DESKTOP\${LINK}"
  ${EndIf}
SectionEnd

; Sections are known by their index from here on.
Function .onInit
  SetShellVarContext all
  SetRegView 64
  ReadRegStr $OldVersion HKLM "${UNINST_KEY}" DisplayVersion
  ReadRegStr $OldDir HKLM "${UNINST_KEY}" InstallLocation
  ReadRegStr $0 HKLM "${SERVICE_KEY}" ImagePath
  StrCpy $HadService 0
  ${If} $0 != ""
    StrCpy $HadService 1
  ${EndIf}
  ${GetParameters} $R0
  ${If} $OldVersion != ""
    ${VersionCompare} $OldVersion "${VERSION}" $0
    ${If} $0 == 1
      ClearErrors
      ${GetOptions} $R0 "/DOWNGRADE" $1
      ${If} ${Errors}
        ${IfNot} ${Cmd} `MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "$(Downgrade)" /SD IDNO IDYES`
          SetErrorLevel 3
          Quit
        ${EndIf}
      ${EndIf}
    ${EndIf}
    ; An upgrade keeps what the user had chosen.
    ${If} $HadService == 0
      !insertmacro UnselectSection ${SecService}
    ${EndIf}
    ${If} ${FileExists} "$DESKTOP\${LINK}"
      !insertmacro SelectSection ${SecDesktop}
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/NOSERVICE" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecService}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/DESKTOP" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecDesktop}
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "$(SecProgramText)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecService} "$(SecServiceText)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "$(SecDesktopText)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; ---- the uninstaller --------------------------------------------------------------------------

Section "un.$(SecProgramName)" UnSecProgram
  SectionIn RO
  SetShellVarContext all
  SetRegView 64
  ${If} $UpgradeMode == 1
    !include "${GENERATED}/remove-files.nsh"
    Return
  ${EndIf}
  Call un.CloseRunningApp
  ; Stops the service and, with it, a full tunnel still running.
  nsExec::ExecToLog '"$INSTDIR\zanvivpn-service.exe" uninstall'
  Pop $0
  ; A system proxy still ours goes off, and the repair entry at logon with it.
  nsExec::ExecToLog '"$INSTDIR\zanvivpn.exe" --clear-stale-proxy'
  Pop $0
  !include "${GENERATED}/remove-files.nsh"
  ; The service's own log folder.
  Delete "$INSTDIR\service\sing-box.log"
  RMDir "$INSTDIR\service"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${LINK}"
  Delete "$DESKTOP\${LINK}"
  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd

Section /o "un.$(UnSecDataName)" UnSecData
  ${If} $UpgradeMode == 1
    Return
  ${EndIf}
  ; Whoever runs the uninstaller: their secure store, settings and logs.
  SetShellVarContext current
  RMDir /r "$APPDATA\ZanviVPN"
  RMDir /r "$LOCALAPPDATA\ZanviVPN"
  DeleteRegKey HKCU "Software\ZanviVPN"
  SetShellVarContext all
SectionEnd

Function un.onInit
  SetRegView 64
  StrCpy $UpgradeMode 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/UPGRADE" $0
  ${IfNot} ${Errors}
    StrCpy $UpgradeMode 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/REMOVEDATA" $0
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecData}
  ${EndIf}
FunctionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSecData} "$(UnSecDataText)"
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END
