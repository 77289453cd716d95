; A test stand-in for a Zanvi VPN window that will not close: it holds the window program's
; mutexes and shows a window of its title that refuses WM_CLOSE, as a program busy or hung
; would. installer-cases makes it with makensis -DOUT=FILE and starts it.
Unicode true
Target amd64-unicode
RequestExecutionLevel user
OutFile "${OUT}"
Name "Zanvi VPN"
Caption "Zanvi VPN"
LicenseText "A window that will not close."
LicenseData "${__FILE__}"
Page license "" ShowTitle

; The page would add its own name to the title.
Function ShowTitle
  System::Call 'user32::SetWindowTextW(p $HWNDPARENT, w "Zanvi VPN")'
FunctionEnd

Function .onInit
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "ZanviVPN-App") p .r0'
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "Global\ZanviVPN-App") p .r0'
FunctionEnd

Function .onUserAbort
  Abort
FunctionEnd

Section
SectionEnd
