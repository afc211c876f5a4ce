; The Windows installer: makensis -DVERSION=x.y.z -DSTAGE=folder -DOUTFILE=file pelorin.nsi
; STAGE holds pelorin.exe, README.txt, LICENSE.txt and the sixteen *.WAV.
; -DTARGET=amd64-unicode makes the same installer for 64-bit Windows.
Unicode true
!ifdef TARGET
Target ${TARGET}
!endif
SetCompressor /SOLID lzma
; Sharp text on a scaled screen rather than a blurred bitmap stretched by Windows.
ManifestDPIAware true
!include "FileFunc.nsh"

Name "Pelorin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelorin"
OutFile "${OUTFILE}"
!if "${TARGET}" == "amd64-unicode"
InstallDir "$PROGRAMFILES64\Pelorin"
!else
InstallDir "$PROGRAMFILES\Pelorin"
!endif
; Run again, the installer updates Pelorin where it is installed, wherever
; that was chosen, instead of putting a second copy into Program Files. /D
; still wins over both.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Pelorin"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "The Pelorin developers"
VIAddVersionKey "FileDescription" "Pelorin setup"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 The Pelorin developers"
Icon "${ICON}"
UninstallIcon "${ICON}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Pelorin"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\pelorin.exe"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  SetOutPath "$INSTDIR\tones"
  File "${STAGE}\*.WAV"
  ; The shortcut starts the keypad in the tones folder (the working folder
  ; is the current output path), so that it sounds at once.
  CreateShortCut "$SMPROGRAMS\Pelorin.lnk" "$INSTDIR\pelorin.exe" "" "$INSTDIR\pelorin.exe" 0
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Pelorin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Pelorin developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pelorin.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Pelorin.lnk"
  Delete "$INSTDIR\tones\*.WAV"
  RMDir "$INSTDIR\tones"
  Delete "$INSTDIR\pelorin.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
