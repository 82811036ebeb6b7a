#include "driver/program.h"

#include <cstdlib>

namespace driver {

int ProgramBody(int, char**) { return 0; }

void Main(int, char**) { std::exit(0); }

}  // namespace driver
