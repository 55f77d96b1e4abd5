; The Windows installer of Qor Shell: the program, its modules, the outside
; libraries and the app, for the current user (no administrator rights
; needed). Built by scripts/make-installer, which defines SOURCE, OUTFILE,
; VERSION and the generated lists of files to install and to remove.
Unicode true
RequestExecutionLevel user
SetCompressor /SOLID lzma

; PRODUCT and UNINSTALL_KEY may come from make-installer (--name).
!ifndef PRODUCT
  !define PRODUCT "Qor Shell"
!endif
!ifndef PUBLISHER
  !define PUBLISHER "The Qor Shell developers"
!endif
!ifndef UNINSTALL_KEY
  !define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QorShell"
!endif

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; The app's icon (make-installer --icon), installed as app.ico.
!ifdef APP_ICON
  Icon "${APP_ICON}"
  UninstallIcon "${APP_ICON}"
  !define SHORTCUT_ICON "$INSTDIR\app.ico"
!else
  !define SHORTCUT_ICON "$INSTDIR\shell.exe"
!endif
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!ifdef LICENSE_FILE
  LicenseData "${LICENSE_FILE}"
  Page license
!endif
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\shell.exe" "" "${SHORTCUT_ICON}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
!ifdef DESCRIPTION
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Comments" "${DESCRIPTION}"
!endif
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "${SHORTCUT_ICON}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The page needs the WebView2 runtime (the Evergreen runtime of Windows 10
; and 11, per machine or per user). Without it the installer says where to
; get it; the program says so too when it starts.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
Function .onInstSuccess
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  StrCmp $0 "" 0 +2
  ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  StrCmp $0 "" 0 +2
  ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  StrCmp $0 "" missing
  StrCmp $0 "0.0.0.0" missing
  Return
  missing:
  MessageBox MB_OK|MB_ICONINFORMATION "${PRODUCT} shows its pages with the Microsoft Edge WebView2 runtime, which this computer does not have yet.$\r$\n$\r$\nGet it from https://go.microsoft.com/fwlink/p/?LinkId=2124703 and install it before you start ${PRODUCT}." /SD IDOK
FunctionEnd

; Removes what the installer put there and nothing else: files the program
; or the user made (logs, temp, their own files) stay, and so do the folders
; that hold them.
Section "Uninstall"
  !include "${REMOVALS}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
