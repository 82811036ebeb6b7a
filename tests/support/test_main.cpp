// Entry point of every test program: runs the tests with the in-memory
// console installed, so no test ever touches the real terminal.
#include <gtest/gtest.h>

#include "platform/console.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  platform::UseMemoryConsole(80, 25);
  return RUN_ALL_TESTS();
}
