// The compile-time walk of a table: a string that starts both records, and
// a string that is the whole record (records shorter than a word).
#include <gtest/gtest.h>

#include "tests/formats/walk_cases.h"

namespace {

using namespace walk_test;

TEST(CompileTimeWalk, StringThatStartsBothRecords) {
  CheckCases(CasesOf<Place::First>());
}

TEST(CompileTimeWalk, StringThatIsTheWholeRecord) {
  CheckCases(CasesOf<Place::Alone>());
}

}  // namespace
