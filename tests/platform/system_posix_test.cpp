// Environment, child processes, code page, clock and the program's path.
#include "platform/system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/files_support.h"

namespace {

// Sets or removes environment variables for one test and puts them back.
class ScopedEnv {
 public:
  // Saves the present value before changing it. A null value removes the variable, which differs
  // from setting it to "".
  void Set(const char* name, const char* value) {
    Save(name);
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    // Goes backwards so that, when a name was set twice, the value from before the first Set is
    // written last and remains.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  void Save(const char* name) {
    const char* v = std::getenv(name);
    // Copies the text, because the pointer from getenv may not survive a later setenv. The
    // optional keeps an unset variable apart from an empty one.
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// On POSIX environment names differ by case: only the exact name counts.
TEST(GetEnvTest, MatchesNamesExactly) {
  // The three spellings of "both" exist side by side with different values, so a lookup that
  // ignores case would return a wrong one. The near misses below check that neither a prefix of a
  // name nor "name=value" matches.
  ScopedEnv env;
  env.Set("TOLUPD_T_ONE", "one");
  env.Set("tolupd_t_two", "two");
  env.Set("TOLUPD_T_Both", "mixed");
  env.Set("TOLUPD_T_BOTH", "upper");
  env.Set("tolupd_t_both", "lower");
  env.Set("TOLUPD_T_EMPTY", "");
  struct Case {
    const char* name;
    std::optional<std::string> value;
  } cases[] = {
      {"TOLUPD_T_ONE", "one"},
      {"tolupd_t_one", std::nullopt},
      {"tolupd_t_two", "two"},
      {"ToLuPd_T_TwO", std::nullopt},
      {"TOLUPD_T_Both", "mixed"},
      {"tolupd_t_both", "lower"},
      {"TOLUPD_T_BOTH", "upper"},
      {"Tolupd_t_both", std::nullopt},
      {"TOLUPD_T_EMPTY", ""},
      {"TOLUPD_T_MISSING", std::nullopt},
      {"TOLUPD_T_ON", std::nullopt},
      {"", std::nullopt},
      {"TOLUPD_T_ONE=one", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::GetEnv(c.name), c.value) << c.name;
}

// A program that ran gives its own exit status, so "false" gives 1, while one that could not be
// started gives -1. The script needs the chmod to count as a program; plain.txt gets none.
TEST(RunChildTest, ReturnsStatusOrMinusOne) {
  files_test::TempDir tmp;
  tmp.Write("seven.sh", "#!/bin/sh\nexit 7\n");
  ::chmod(tmp.Path("seven.sh").c_str(), 0755);
  tmp.Write("plain.txt", "not a program");
  struct Case {
    std::string shell;
    int status;
  } cases[] = {
      {"/bin/true", 0},
      {"false", 1},  // found on the search path
      {tmp.Path("seven.sh"), 7},
      {tmp.Path("missing"), -1},
      {tmp.Path("plain.txt"), -1},  // cannot be started
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::RunChild(c.shell), c.status) << c.shell;
}

TEST(AnsiCodePageTest, Cp850OnlyForThatCodeSet) {
  struct Case {
    const char* lcAll;
    const char* lang;
    int page;
  } cases[] = {
      {"xx_YY.CP850", nullptr, 850},  // a locale that is not installed: its name counts
      {"xx_YY.ibm850@euro", nullptr, 850},
      {"xx_YY.IBM-850", nullptr, 850},
      {nullptr, "xx_YY.CP850", 850},
      {"C", "xx_YY.CP850", 1252},  // LC_ALL comes first
      {"C", nullptr, 1252},
      {"xx_YY.CP437", nullptr, 1252},
      {"xx_YY.UTF-8", nullptr, 1252},
      {nullptr, nullptr, 1252},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so each row's settings are undone before the next row starts.
    ScopedEnv env;
    env.Set("LC_ALL", c.lcAll);
    // LC_CTYPE ranks between LC_ALL and LANG. Left over from the caller's environment, it would
    // hide LANG in the rows where LC_ALL is unset.
    env.Set("LC_CTYPE", nullptr);
    env.Set("LANG", c.lang);
    EXPECT_EQ(platform::AnsiCodePage(), c.page)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(ClockTest, FixedAndReal) {
  // 29 February 2024 was a Thursday, so weekday 4 counts from Sunday as 0.
  const platform::DateTime fixed{2024, 2, 29, 23, 59, 58, 99, 4};
  platform::SetClockForTest(fixed);
  const platform::DateTime a = platform::Now();
  // Goes back to the real clock before any check, so that the second Now() and later tests do not
  // see the fixed time.
  platform::SetClockForTest(std::nullopt);
  EXPECT_EQ(a.year, 2024);
  EXPECT_EQ(a.day, 29);
  EXPECT_EQ(a.hundredths, 99);
  EXPECT_EQ(a.weekday, 4);
  const platform::DateTime now = platform::Now();
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.day >= 1 && now.day <= 31);
  EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
  EXPECT_TRUE(now.hundredths >= 0 && now.hundredths <= 99);
  EXPECT_TRUE(now.weekday >= 0 && now.weekday <= 6);
}

TEST(ProgramPathTest, IsThisProgram) {
  const std::string path = platform::ProgramPath();
  // Stops here on an empty path, since front() needs at least one character.
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  // Ties the test to the name of the test executable: renaming that means changing this string.
  EXPECT_NE(path.find("test_platform"), std::string::npos) << path;
}

}  // namespace
