// The console control handlers of the console device and of the held
// interrupts, for the tests that hand them events no test machine can send
// (a logoff).
#pragma once

#include <windows.h>

namespace platform::win32 {

// The console device's handler: gives the console back and ends the run.
BOOL WINAPI DeviceControlHandler(DWORD event);
// The handler of HoldInterrupts(): notes or holds requests while a file is
// being changed.
BOOL WINAPI HeldControlHandler(DWORD event);

}  // namespace platform::win32
