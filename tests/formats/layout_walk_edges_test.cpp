// The walk of a table: a string that starts both records, and
// a string that is the whole record (records shorter than a word).
#include <gtest/gtest.h>

#include "tests/formats/walk_cases.h"

namespace {

using namespace walk_test;

TEST(TableWalk, StringThatStartsBothRecords) {
  CheckCases(CasesOf<Place::First>());
}

TEST(TableWalk, StringThatIsTheWholeRecord) {
  CheckCases(CasesOf<Place::Alone>());
}

}  // namespace
