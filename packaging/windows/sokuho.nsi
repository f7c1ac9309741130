; The Windows installer: a per-user install into %LOCALAPPDATA%\Programs\Sokuho that needs no
; administrator, a Start-menu entry, and an uninstaller registered under the current user.
; scripts/windows/package.sh calls makensis with VERSION, STAGE (the folder `cmake --install` laid
; out), FILES (the uninstall list made from that folder) and OUTFILE.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sokuho"
!define SHORTCUT "$SMPROGRAMS\速報 (Sokuho).lnk"

Name "速報 (Sokuho) ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Sokuho"
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File /r "${STAGE}/*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; The program starts in its own folder, where it writes the text message's file.
    CreateShortCut "${SHORTCUT}" "$INSTDIR\sokuho.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "速報 (Sokuho)"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\sokuho.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "${SHORTCUT}"
    ; Only what the installer put here and the message file the program writes beside itself: the
    ; folder may have been chosen by hand and hold other things. The settings stay with the timing
    ; application's folder.
    !include "${FILES}"
    Delete "$INSTDIR\upfaileMG.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
