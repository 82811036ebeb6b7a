#include "driver/program.h"

namespace driver {

int Main(int, char**) { return 0; }

}  // namespace driver
