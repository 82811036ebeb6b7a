// Console start and stop for POSIX. (Placeholder: the null device until the
// terminal backend lands.)
#include "platform/console.h"
#include "platform/system.h"

namespace platform {

void StartConsole() { TheConsole().Attach(MakeNullDevice()); }
void StopConsole() { TheConsole().Shutdown(); }

}  // namespace platform
