// tolupd: brings a configuration directory from the old record layouts to
// the current ones. The work is in driver/; this is only the entry.
#include "driver/program.h"

int main(int argc, char** argv) {
  driver::Main(argc, argv);
}
