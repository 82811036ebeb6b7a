// The Win32 console device, for StartConsole() and for tests that give it
// handles of their own.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/console.h"

namespace platform::win32 {

// MakeConsoleDevice(): a device on these handles. An input handle that is a
// console gives console key events, any other one a byte stream (nullptr:
// input has ended); an output handle that is a console is drawn on in its
// window (size capped at 255 x 255), any other one gets the transcript at
// 80 x 25 (nullptr: nothing is written). The console's state is saved now
// and given back at Shutdown() and by the control handler.
std::unique_ptr<ConsoleDevice> MakeConsoleDevice(HANDLE in, HANDLE out);

}  // namespace platform::win32
