#include "driver/undo.h"

namespace driver {

int RunUndo(std::string_view /*configDir*/, bool /*dryRun*/) {
  return 1;  // not built yet
}

}  // namespace driver
