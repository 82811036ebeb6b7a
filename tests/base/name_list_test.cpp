// The packed listing of a directory's names: exact adds and removes, and
// the lookup without regard to (ASCII) case among many names.
#include "base/name_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::NameList;

std::optional<std::string> Find(const NameList& list, std::string_view name) {
  const auto found = list.FindCaseless(name);
  return found ? std::optional<std::string>(std::string(*found)) : std::nullopt;
}

NameList Of(const std::vector<std::string>& names) {
  NameList list;
  for (const std::string& n : names) list.Append(n);
  return list;
}

TEST(NameList, EmptyListFindsNothing) {
  NameList list;
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(Find(list, "hatch.tvn"), std::nullopt);
  EXPECT_EQ(Find(list, ""), std::nullopt);
  EXPECT_FALSE(list.Contains(""));
  EXPECT_FALSE(list.Remove("hatch.tvn"));
  EXPECT_TRUE(list.empty());
}

// Which name each lookup finds: ASCII letters fold, nothing else does, and
// of several case variants the one that sorts first byte-wise wins
// whatever the order they were added in.
TEST(NameList, CaselessLookupTable) {
  struct Case {
    std::vector<std::string> names;
    std::string lookup;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {{"HATCH.TVN"}, "hatch.tvn", "HATCH.TVN"},
      {{"HATCH.TVN"}, "HATCH.TVN", "HATCH.TVN"},
      {{"HATCH.TVN"}, "hatch.tv", std::nullopt},
      {{"HATCH.TVN"}, "hatch.tvnx", std::nullopt},
      {{"hatch.tvn", "Hatch.Tvn", "HATCH.TVN"}, "hAtCh.TvN", "HATCH.TVN"},
      {{"HATCH.TVN", "Hatch.Tvn", "hatch.tvn"}, "hatch.tvn", "HATCH.TVN"},
      {{"hatch.tvn", "HATCH.tvn"}, "HATCH.TVN", "HATCH.tvn"},
      // Bytes from 0x80 up match only themselves, and sort after ASCII.
      {{"\xc4rger.dat"}, "\xc4RGER.DAT", "\xc4rger.dat"},
      {{"\xc4rger.dat"}, "\xe4rger.dat", std::nullopt},
      {{"\xe4x", "\xc4x", "ax"}, "\xe4X", "\xe4x"},
      {{"\xe4x", "Ax", "ax"}, "AX", "Ax"},
      {{"a\x80", "A\x80"}, "a\x80", "A\x80"},
      // The letters' neighbours in ASCII are not letters.
      {{"@[`{"}, "`{@[", std::nullopt},
      {{"@[`{"}, "@[`{", "@[`{"},
      {{"a-z"}, "A-Z", "a-z"},
      // An empty name is a name like any other to the list.
      {{"", "x"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names) + " lookup " + c.lookup);
    EXPECT_EQ(Find(Of(c.names), c.lookup), c.found);
  }
}

// Among many names of one length (the bulk of a large directory) the
// lookup still finds the one that folds alike, wherever it lies, and the
// names around a removed one stay intact.
TEST(NameList, ManyNamesOfEqualLength) {
  NameList list;
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "other%05d.dat", i);
    names.emplace_back(buf);
  }
  names[2500] = "OTHER02500.DAT";  // one that differs only in case
  for (const std::string& n : names) list.Append(n);
  ASSERT_EQ(list.size(), 5000u);
  EXPECT_EQ(Find(list, "other00000.dat"), "other00000.dat");
  EXPECT_EQ(Find(list, "Other04999.Dat"), "other04999.dat");
  EXPECT_EQ(Find(list, "other02500.dat"), "OTHER02500.DAT");
  EXPECT_EQ(Find(list, "other05000.dat"), std::nullopt);
  // A name one byte shorter or longer than all others.
  EXPECT_EQ(Find(list, "other0000.dat"), std::nullopt);
  EXPECT_EQ(Find(list, "other000000.dat"), std::nullopt);

  EXPECT_TRUE(list.Remove("OTHER02500.DAT"));
  EXPECT_EQ(Find(list, "other02500.dat"), std::nullopt);
  EXPECT_EQ(Find(list, "other02499.dat"), "other02499.dat");
  EXPECT_EQ(Find(list, "other02501.dat"), "other02501.dat");
  EXPECT_EQ(Find(list, "OTHER04999.DAT"), "other04999.dat");
  EXPECT_TRUE(list.Remove("other00000.dat"));
  EXPECT_TRUE(list.Remove("other04999.dat"));
  EXPECT_EQ(list.size(), 4997u);
  for (int i = 1; i < 4999; ++i) {
    if (i == 2500) continue;
    ASSERT_TRUE(list.Contains(names[static_cast<size_t>(i)])) << names[static_cast<size_t>(i)];
  }
}

// Names of different lengths side by side: a lookup compares only those
// of its own length, so the bytes of a longer or shorter neighbour never
// make a match, also after removals shifted everything behind them.
TEST(NameList, MixedLengthsAndRemovals) {
  NameList list = Of({"a", "AB", "abc", "Ab", "abcd", "b", "ABC"});
  EXPECT_EQ(Find(list, "ab"), "AB");
  EXPECT_EQ(Find(list, "abc"), "ABC");
  EXPECT_EQ(Find(list, "ABCD"), "abcd");
  EXPECT_EQ(Find(list, "bc"), std::nullopt);  // the tail of "abc"
  EXPECT_EQ(Find(list, "ba"), std::nullopt);  // straddles "b" and its neighbour
  EXPECT_TRUE(list.Remove("AB"));
  EXPECT_EQ(Find(list, "ab"), "Ab");
  EXPECT_TRUE(list.Remove("a"));
  EXPECT_EQ(Find(list, "A"), std::nullopt);
  EXPECT_EQ(Find(list, "B"), "b");
  EXPECT_EQ(Find(list, "abcd"), "abcd");
  EXPECT_TRUE(list.Remove("ABC"));
  EXPECT_EQ(Find(list, "abc"), "abc");
  EXPECT_EQ(list.size(), 4u);
}

// Names of 255 bytes and more share one length mark: among them only the
// name of exactly the length looked for is found.
TEST(NameList, LongNames) {
  const std::string n255(255, 'a');
  const std::string n256 = std::string(255, 'a') + "B";
  const std::string n300(300, 'A');
  NameList list = Of({n300, "x", n256, n255, std::string(254, 'a')});
  EXPECT_EQ(Find(list, std::string(255, 'A')), n255);
  EXPECT_EQ(Find(list, std::string(255, 'a') + "b"), n256);
  EXPECT_EQ(Find(list, std::string(300, 'a')), n300);
  EXPECT_EQ(Find(list, std::string(256, 'a')), std::nullopt);
  EXPECT_EQ(Find(list, std::string(299, 'a')), std::nullopt);
  EXPECT_FALSE(list.Remove(std::string(256, 'a')));
  EXPECT_TRUE(list.Remove(n256));
  EXPECT_EQ(Find(list, std::string(255, 'a') + "b"), std::nullopt);
  EXPECT_EQ(Find(list, std::string(255, 'A')), n255);
  EXPECT_EQ(Find(list, std::string(300, 'a')), n300);
  EXPECT_EQ(Find(list, "X"), "x");
  EXPECT_TRUE(list.Remove(n300));
  EXPECT_EQ(Find(list, std::string(254, 'A')), std::string(254, 'a'));
  EXPECT_EQ(list.size(), 3u);
}

// Add and Remove are exact: a case variant is a name of its own.
TEST(NameList, AddAndRemoveAreExact) {
  NameList list;
  EXPECT_TRUE(list.Add("Hatch.Bak"));
  EXPECT_FALSE(list.Add("Hatch.Bak"));
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(list.Add("hatch.bak"));
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(Find(list, "HATCH.BAK"), "Hatch.Bak");
  EXPECT_FALSE(list.Remove("HATCH.BAK"));
  EXPECT_TRUE(list.Remove("Hatch.Bak"));
  EXPECT_FALSE(list.Remove("Hatch.Bak"));
  EXPECT_FALSE(list.Contains("Hatch.Bak"));
  EXPECT_TRUE(list.Contains("hatch.bak"));
  EXPECT_EQ(Find(list, "HATCH.BAK"), "hatch.bak");
  EXPECT_TRUE(list.Remove("hatch.bak"));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(Find(list, "hatch.bak"), std::nullopt);
  // Bytes from 0x80 up, and a NUL inside a name, are kept as they are.
  const std::string withNul("a\0b", 3);
  EXPECT_TRUE(list.Add(withNul));
  EXPECT_TRUE(list.Add("\xff\xfe"));
  EXPECT_FALSE(list.Contains("a"));
  EXPECT_EQ(Find(list, "A" + std::string(1, '\0') + "B"), withNul);
  EXPECT_EQ(Find(list, "\xff\xfe"), "\xff\xfe");
  EXPECT_TRUE(list.Remove(withNul));
  EXPECT_EQ(Find(list, "\xFF\xFE"), "\xff\xfe");
}

// StartingWith() finds the names of one length that begin exactly with a
// prefix (case counts), sorted; longer and shorter names are passed over.
TEST(NameList, StartingWithOneLength) {
  NameList list;
  for (const char* n :
       {"a.tmp-2", "a.tmp-1", "A.TMP-3", "a.tmp-10", "a.tmp-", "b.tmp-4", "a.tmp-x"})
    list.Append(n);
  list.Append(std::string(300, 'p'));
  list.Append(std::string(299, 'p') + "q");
  struct Case {
    std::string prefix;
    size_t length;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"a.tmp-", 7, {"a.tmp-1", "a.tmp-2", "a.tmp-x"}},
      {"a.tmp-", 8, {"a.tmp-10"}},
      {"a.tmp-", 6, {"a.tmp-"}},
      {"a.tmp-", 5, {}},
      {"A.TMP-", 7, {"A.TMP-3"}},
      {"", 7, {"A.TMP-3", "a.tmp-1", "a.tmp-2", "a.tmp-x", "b.tmp-4"}},
      {std::string(290, 'p'), 300, {std::string(300, 'p'), std::string(299, 'p') + "q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix.substr(0, 10) + " " + std::to_string(c.length));
    EXPECT_EQ(list.StartingWith(c.prefix, c.length), c.found);
  }
}

}  // namespace
