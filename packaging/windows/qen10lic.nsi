; The Windows installer of "Quản lý license", made with Debian's nsis by
; tools/windows_installer.sh:
;   makensis -DVERSION=1.0 -DFOLDER=<gathered folder> -DFILES=<lists folder> -DOUTFILE=<setup.exe> qen10lic.nsi
; FILES holds install_files.nsh and uninstall_files.nsh, the gathered folder's
; files one by one: the uninstaller removes what was installed and nothing else
; (not a folder the operator may have put other files in).
Unicode true
!include "MUI2.nsh"
!include "x64.nsh"

!define PRODUCT "Quản lý license"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\qen10lic"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\QuanLyLicense"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Vietnamese"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} cần Windows 64 bit." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "${PRODUCT}"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  !include "${FILES}\install_files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\QuanLyLicense.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The operator's masters, result folders and packages live elsewhere and stay.
Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !include "${FILES}\uninstall_files.nsh"
  ; Firebird writes its log beside its client library.
  Delete "$INSTDIR\firebird.log"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; Firebird's lock and temporary files of the user who uninstalls: the
  ; program's own, remade at its next start.
  SetShellVarContext current
  RMDir /r "$LOCALAPPDATA\qen10lic\qen10lic-firebird"
  RMDir "$LOCALAPPDATA\qen10lic"
SectionEnd
