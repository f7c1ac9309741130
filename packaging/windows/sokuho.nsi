; The Windows installer: a per-user install into %LOCALAPPDATA%\Programs\Sokuho that needs no
; administrator, in Japanese (English where the system speaks English), with the licence page,
; Start-menu entries for the uploader and the venue's board, and an uninstaller registered under
; the current user.
; scripts/windows/package.sh calls makensis with VERSION, STAGE (the folder `cmake --install` laid
; out), FILES (the uninstall list made from that folder), LICENCE (the licence page's text),
; ICON, SIZE_KB (the installed size) and OUTFILE.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sokuho"
!define SHORTCUT "$SMPROGRAMS\速報 (Sokuho).lnk"
!define BOARD_SHORTCUT "$SMPROGRAMS\速報ボード.lnk"
!define PUBLISHER "the Sokuho authors"

Name "速報 (Sokuho) ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Sokuho"
BrandingText "速報 (Sokuho) ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; The installation's details stay on screen until the operator goes on.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(StartNow)"
!define MUI_FINISHPAGE_RUN_FUNCTION StartUploader

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the one shown where the system's language is neither.
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"
LangString StartNow ${LANG_JAPANESE} "速報 (Sokuho) を今すぐ起動する"
LangString StartNow ${LANG_ENGLISH} "Start Sokuho now"

; The installer's own version information, as Explorer shows it.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "速報 (Sokuho)"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "速報 (Sokuho) セットアップ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}. MIT License."

; One section per program, over the part they share. A program's section installs its .exe (kept
; out of the shared part's File /r by name) and whatever only it needs.
Section "-shared"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File /r /x sokuho.exe /x sokuho-sim.exe /x sokuho-board.exe "${STAGE}/*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "速報 (Sokuho)"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\sokuho.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "-uploader"
    SetOutPath "$INSTDIR"
    File "${STAGE}/sokuho.exe"
    ; The program starts in its own folder, where it writes the text message's file. The menu's
    ; folder may not be there yet in a new profile.
    CreateDirectory "$SMPROGRAMS"
    CreateShortCut "${SHORTCUT}" "$INSTDIR\sokuho.exe"
SectionEnd

Section "-simulator"
    SetOutPath "$INSTDIR"
    File "${STAGE}/sokuho-sim.exe"
SectionEnd

; The venue's board: the uploader's default address (http://127.0.0.1/zefa/) reaches it, and the
; venue's phones read it on the PC's own addresses, port 80. A console program: the entry opens
; its window (titled 速報ボード by the board), which lists those addresses and each report taken,
; and closing it stops the board. Writes stay with this PC (and the secret path), as on Linux.
Section "-board"
    SetOutPath "$INSTDIR"
    File "${STAGE}/sokuho-board.exe"
    CreateDirectory "$SMPROGRAMS"
    CreateShortCut "${BOARD_SHORTCUT}" "$INSTDIR\sokuho-board.exe" "--listen 0.0.0.0:80"
SectionEnd

; The finish page's check box: started as its Start-menu entry starts it, in its own folder.
Function StartUploader
    SetOutPath "$INSTDIR"
    Exec '"$INSTDIR\sokuho.exe"'
FunctionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "${SHORTCUT}"
    Delete "${BOARD_SHORTCUT}"
    ; Only what the installer put here and the message file the program writes beside itself: the
    ; folder may have been chosen by hand and hold other things. The settings stay with the timing
    ; application's folder, the board's reports in its data folder (%LOCALAPPDATA%\Sokuho\board).
    !include "${FILES}"
    Delete "$INSTDIR\upfaileMG.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
