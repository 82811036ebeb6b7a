// The compile-time walk of a table: a string that moves from the end of the
// old record to the start of the new one, and from the start of the old
// record to the end of the new one.
#include <gtest/gtest.h>

#include "tests/formats/walk_cases.h"

namespace {

using namespace walk_test;

TEST(CompileTimeWalk, StringFromTheEndToTheStart) {
  CheckCases(CasesOf<Place::ToFront>());
}

TEST(CompileTimeWalk, StringFromTheStartToTheEnd) {
  CheckCases(CasesOf<Place::ToBack>());
}

}  // namespace
