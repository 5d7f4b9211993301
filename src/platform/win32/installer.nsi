; The Lumaris installer: Lumaris-2.01-setup.exe.
;
; By default for the current user, without administrator rights: the program
; and its read-me in %LOCALAPPDATA%\Programs\Lumaris (or the folder the user
; picks), the user's screensaver set to it, an entry in Installed apps with
; an uninstaller, and at the end, if the user leaves it ticked, the system's
; Screen Saver Settings opened. With /ALLUSERS into the folder Windows lists
; screensavers from, asking for administrator rights when the user has none.
; /S installs silently. A screensaver that is running (the scene, its
; preview or its settings) is never replaced: the installer asks the user
; to end it, or when silent fails. Every write that fails fails the
; install with a non-zero status, before the screensaver is chosen. The
; uninstaller removes what was installed and, if Lumaris is still the
; screensaver chosen (by any spelling of its path: long, short, any case),
; puts back the user's previous screensaver and whether one was on; the
; settings under HKCU\Software\QN Vesmire Lumaris stay.
;
; makensis -DARCH=x86|amd64 -DSCR=Lumaris.scr -DREADME=lumzreadme.txt -DLICENSE=LICENSE
;          -DICON=lumaris.ico -DOUTFILE=setup.exe installer.nsi

Unicode true
!if "${ARCH}" == "amd64"
  Target amd64-unicode
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!define PRODUCT "Lumaris"
!define VERSION "2.01"
!define PUBLISHER "QN Vesmire"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumaris"
!define DESKTOP_KEY "Control Panel\Desktop"
!define UNINSTALLER "Uninstall Lumaris.exe"
; SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, on, 0, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)
!define SCREENSAVE_ACTIVE "user32::SystemParametersInfoW(i 17, i 1, p 0, i 3)"
!define SCREENSAVE_INACTIVE "user32::SystemParametersInfoW(i 17, i 0, p 0, i 3)"
; The status of an install that could not be finished.
!define FAILED 2
; The status when the rights for all users were refused.
!define NO_RIGHTS 740

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma
InstallDir "$LOCALAPPDATA\Programs\Lumaris"
ShowInstDetails nevershow
ShowUninstDetails nevershow
BrandingText "${PRODUCT} ${VERSION}"
; A file that cannot be written is never skipped: retry or cancel.
AllowSkipFiles off

; Where the screensaver goes: the install folder, or for all users the
; folder Windows lists screensavers from.
Var SaverFolder
Var AllUsers

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This will install ${PRODUCT} ${VERSION}, a sea-view screensaver, on your computer and choose it as your screensaver.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the Screen Saver Settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!define MUI_FINISHPAGE_SHOWREADME "$SaverFolder\lumzreadme.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "2.1.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 The Lumaris developers. MIT License: distribute freely."

; Stops the install or the uninstall: the box says why, the status is not 0.
!macro Fail text
  MessageBox MB_ICONSTOP "${text}" /SD IDOK
  SetErrorLevel ${FAILED}
  Abort
!macroend

!macro SaverFunctions un
; Waits while Lumaris is running (the scene, a preview or its settings:
; each holds the mutex every Lumaris makes, and the file open): the user
; may end it and retry; silent, or on Cancel, the install stops before
; anything is replaced.
Function ${un}RefuseRunningSaver
  ${Do}
    ; OpenMutex(SYNCHRONIZE, FALSE, name)
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "LumarisScreensaverInstance") p .r0'
    ${If} $0 P= 0
      ${IfNot} ${FileExists} "$SaverFolder\Lumaris.scr"
        ${Break}
      ${EndIf}
      ClearErrors
      FileOpen $0 "$SaverFolder\Lumaris.scr" a
      ${IfNot} ${Errors}
        FileClose $0
        ${Break}
      ${EndIf}
    ${Else}
      System::Call 'kernel32::CloseHandle(p r0)'
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "Lumaris is running. End the screensaver and close its settings, then click Retry." /SD IDCANCEL IDRETRY +2
    !insertmacro Fail "Lumaris is running, so it was not replaced."
  ${Loop}
FunctionEnd

; $1 is "1" when the path in $0 names this Lumaris.scr, in any case, long
; or short (the Screen Saver Settings may store either).
Function ${un}IsThisSaver
  StrCpy $1 0
  ${If} $0 == "$SaverFolder\Lumaris.scr"
    StrCpy $1 1
  ${ElseIf} $0 != ""
    GetFullPathName /SHORT $2 $0
    GetFullPathName /SHORT $3 "$SaverFolder\Lumaris.scr"
    ${If} $2 != ""
    ${AndIf} $2 == $3
      StrCpy $1 1
    ${EndIf}
  ${EndIf}
FunctionEnd
!macroend
!insertmacro SaverFunctions ""
!insertmacro SaverFunctions "un."

Function .onInit
  StrCpy $AllUsers 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ALLUSERS" $1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      ; Asks for the rights: the installer again, elevated, with the same
      ; options; it has succeeded when the machine's entry names its folder.
      ClearErrors
      ${GetOptions} $0 "/ELEVATED" $1
      ${IfNot} ${Errors}
        MessageBox MB_ICONSTOP "Installing for all users needs administrator rights." /SD IDOK
        SetErrorLevel ${NO_RIGHTS}
        Quit
      ${EndIf}
      ExecShellWait "runas" "$EXEPATH" "$0 /ELEVATED"
      ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "ScreenSaverFolder"
      ${If} $1 == ""
      ${OrIfNot} ${FileExists} "$1\Lumaris.scr"
        SetErrorLevel ${NO_RIGHTS}
      ${EndIf}
      Quit
    ${EndIf}
    StrCpy $AllUsers 1
    SetShellVarContext all
    StrCpy $INSTDIR "$PROGRAMFILES\Lumaris"
  ${EndIf}
FunctionEnd

Function OpenScreenSaverSettings
  Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
FunctionEnd

Section
  StrCpy $SaverFolder $INSTDIR
  ${If} $AllUsers == 1
    StrCpy $SaverFolder $SYSDIR
    ; A 32-bit screensaver on 64-bit Windows is listed from SysWOW64.
    !if "${ARCH}" != "amd64"
      ${If} ${RunningX64}
        StrCpy $SaverFolder "$WINDIR\SysWOW64"
      ${EndIf}
    !endif
  ${EndIf}
  Call RefuseRunningSaver

  ClearErrors
  SetOutPath $SaverFolder
  File "/oname=Lumaris.scr" "${SCR}"
  File "/oname=lumzreadme.txt" "${README}"
  SetOutPath $INSTDIR
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "$SaverFolder\Lumaris.scr"
  ${OrIfNot} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    !insertmacro Fail "Lumaris could not be written to $SaverFolder."
  ${EndIf}

  ; The user's screensaver, and whether one was on: what was there before
  ; is kept for the uninstaller (not when Lumaris is there already, as on
  ; an install over an earlier one).
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  Call IsThisSaver
  ClearErrors
  ${If} $1 != 1
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaver" $0
    ReadRegStr $0 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    ClearErrors
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaveActive" $0
  ${EndIf}

  ; Installed apps.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$SaverFolder\Lumaris.scr"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "ScreenSaverFolder" "$SaverFolder"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$SaverFolder" "/M=Lumaris.scr /S=0K /G=0" $0 $1 $2
  ClearErrors
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; Lumaris chosen, last: only once everything above is in place.
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SaverFolder\Lumaris.scr"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ${If} ${Errors}
    !insertmacro Fail "Lumaris could not be chosen as the screensaver: the registry could not be written."
  ${EndIf}
  System::Call "${SCREENSAVE_ACTIVE}"
SectionEnd

Function un.onInit
  ; Installed for all users when the machine's entry names this folder.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    SetShellVarContext all
  ${EndIf}
  ReadRegStr $SaverFolder SHCTX "${UNINSTALL_KEY}" "ScreenSaverFolder"
  ${If} $SaverFolder == ""
    StrCpy $SaverFolder $INSTDIR
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.RefuseRunningSaver
  ; The screensaver before Lumaris comes back, on or off as it was, if
  ; Lumaris is still chosen; the file is still there to compare short names.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  Call un.IsThisSaver
  ClearErrors
  Delete "$SaverFolder\Lumaris.scr"
  Delete "$SaverFolder\lumzreadme.txt"
  ${If} ${Errors}
  ${OrIf} ${FileExists} "$SaverFolder\Lumaris.scr"
    !insertmacro Fail "Lumaris could not be removed from $SaverFolder."
  ${EndIf}
  ${If} $1 == 1
    ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaver"
    ${If} $1 == ""
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${Else}
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $1
    ${EndIf}
    ClearErrors
    ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "PreviousScreenSaveActive"
    ${If} ${Errors}
      ; Installed by a version that did not keep it: left on.
      System::Call "${SCREENSAVE_ACTIVE}"
    ${ElseIf} $1 == ""
      DeleteRegValue HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    ${Else}
      WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" $1
      ${If} $1 == 1
        System::Call "${SCREENSAVE_ACTIVE}"
      ${Else}
        System::Call "${SCREENSAVE_INACTIVE}"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
