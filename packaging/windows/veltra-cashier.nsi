; The Windows installer (scripts/package-windows runs makensis on it).
; Defined by the script: VERSION, STAGE (the files to install), ICON, OUTFILE.
; 64-bit, Unicode: the counter PCs run 64-bit Windows, and so does Wine here.
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "Veltra Cashier"
!define PRODUCT_AR "كاشير فيلترا"
!define SHORTCUT "${PRODUCT_AR} - ${PRODUCT}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VeltraCashier"

Name "${PRODUCT} (${PRODUCT_AR})"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "LegalCopyright" "Veltra"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
    ; Shortcuts for every user of the PC; the data is each user's own.
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    ; A new version replaces the program's files only.
    RMDir /r "$INSTDIR\platforms"
    RMDir /r "$INSTDIR\styles"
    File /r "${STAGE}\*.*"
    File "/oname=veltra-cashier.ico" "${ICON}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The program keeps its data in %LOCALAPPDATA%\Veltra\VeltraCashier.
    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}\${SHORTCUT}.lnk" "$INSTDIR\veltra-cashier.exe" \
        "--user-data" "$INSTDIR\veltra-cashier.ico" 0 SW_SHOWNORMAL "" "${PRODUCT}"
    CreateShortCut "$DESKTOP\${SHORTCUT}.lnk" "$INSTDIR\veltra-cashier.exe" \
        "--user-data" "$INSTDIR\veltra-cashier.ico" 0 SW_SHOWNORMAL "" "${PRODUCT}"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} (${PRODUCT_AR})"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Veltra"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\veltra-cashier.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$DESKTOP\${SHORTCUT}.lnk"
    RMDir /r "$SMPROGRAMS\${PRODUCT}"
    ; Only the program's folder: the data, the preferences and the accounts
    ; in the users' profiles stay where they are.
    RMDir /r "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
