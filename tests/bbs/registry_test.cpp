// The registry after start-up, and the abstract operations.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "bbs/bbs_maximus.h"
#include "bbs/bbsautoadd.h"
#include "bbs/bbsreg.h"
#include "bbs_support.h"
#include "platform/io_result.h"

namespace {

// The BBS types and their classes; every other number has none.
const std::map<int, std::string> kExpected = {
    {5, "TAutoAdder_ProBoard"},  {6, "TAutoAdder_RA"},       {15, "TAutoAdder_RA"},
    {34, "TAutoAdder_RA"},       {7, "TAutoAdder_Renegade"}, {14, "TAutoAdder_Renegade"},
    {8, "TAutoAdder_PCBoard"},   {9, "TAutoAdder_SpitFire"}, {13, "TAutoAdder_TAG"},
    {20, "TAutoAdder_TriBBS"},   {22, "TAutoAdder_Maximus"}, {23, "TAutoAdder_Concord"},
    {24, "TAutoAdder_QuickBBS"}, {25, "TAutoAdder_ShotGun"},
};

// Walks through all slots and not just the expected ones, so a class registered under a wrong
// number fails as surely as a missing one. For a number without a class both the lookup and the
// creation must give null.
TEST(Registry, AfterStartUpHoldsExactlyTheTable) {
  bbs::RegisterAllAutoAdders();
  for (int type = 0; type < bbs::kRegistrySlots; ++type) {
    const bbs::AutoAdderClass* cls = bbs::FindAutoAdder(static_cast<uint8_t>(type));
    const auto it = kExpected.find(type);
    if (it == kExpected.end()) {
      EXPECT_EQ(cls, nullptr) << "type " << type;
      EXPECT_EQ(bbs::CreateAutoAdder(static_cast<uint8_t>(type)), nullptr) << "type " << type;
    } else {
      ASSERT_NE(cls, nullptr) << "type " << type;
      EXPECT_EQ(cls->name, it->second) << "type " << type;
      EXPECT_NE(bbs::CreateAutoAdder(static_cast<uint8_t>(type)), nullptr) << "type " << type;
    }
  }
}

// The order is that of the calls at start-up. Eleven classes cover fourteen types, because RA
// serves three and Renegade two. Counting each type over all registrations finds one claimed
// twice, which the finished table would hide, since a later registration replaces the earlier.
TEST(Registry, MembersRegisterInStartUpOrderAndNoTypeTwice) {
  const char* order[] = {"TAutoAdder_RA",      "TAutoAdder_Maximus",  "TAutoAdder_Concord",
                         "TAutoAdder_PCBoard", "TAutoAdder_Renegade", "TAutoAdder_ProBoard",
                         "TAutoAdder_TriBBS",  "TAutoAdder_SpitFire", "TAutoAdder_TAG",
                         "TAutoAdder_ShotGun", "TAutoAdder_QuickBBS"};
  const auto regs = bbs::AutoAdderRegistrations();
  // This must be fatal: the loop below uses the same index for both lists and would run past the
  // end of `order` if there were more registrations.
  ASSERT_EQ(regs.size(), std::size(order));
  std::map<int, int> seen;
  for (size_t i = 0; i < regs.size(); ++i) {
    EXPECT_EQ(regs[i].cls->name, std::string(order[i]));
    for (uint8_t t : regs[i].bbsTypes) ++seen[t];
  }
  for (const auto& [type, count] : seen) EXPECT_EQ(count, 1) << "type " << type;
  EXPECT_EQ(seen.size(), kExpected.size());
}

TEST(Registry, StartUpEmptiesEarlierRegistrations) {
  // 200 is not a type of the table, so filling the registry again cannot overwrite the slot; only
  // emptying it first removes the class.
  bbs::RegisterAutoAdder(200, &bbs::TAutoAdder_Maximus::kClass);
  bbs::RegisterAllAutoAdders();
  EXPECT_EQ(bbs::FindAutoAdder(200), nullptr);
}

TEST(Registry, RegisterReplacesTheSlot) {
  bbs::RegisterAllAutoAdders();
  const bbs::AutoAdderClass* tag = bbs::FindAutoAdder(13);
  bbs::RegisterAutoAdder(22, tag);
  EXPECT_EQ(bbs::FindAutoAdder(22), tag);
  // Puts Maximus back into slot 22, so that the changed slot does not reach a later test in the
  // same process.
  bbs::RegisterAllAutoAdders();
}

TEST(Registry, CreatedAdderIsOfItsClass) {
  bbs::RegisterAllAutoAdders();
  auto adder = bbs::CreateAutoAdder(22);
  ASSERT_NE(adder, nullptr);
  EXPECT_NE(dynamic_cast<bbs::TBBSAutoAdderBase*>(adder.get()), nullptr);
}

// Returns the code of the run-time failure that the call ends in, or 0 if it returns normally.
// Other exceptions pass through to the test. The parameter is a plain function pointer, so the
// lambdas in the cases cannot capture anything and have to make their own objects.
int CodeOf(void (*call)()) {
  try {
    call();
  } catch (const platform::RunFailure& f) {
    return f.Code();
  }
  return 0;
}

TEST(AbstractOperations, EndInRunTimeError211) {
  bbstest::BbsDirs dirs;
  struct Case {
    const char* name;
    void (*call)();
  };
  const Case cases[] = {
      {"TBBSAutoAdder::AutoAddArea",
       [] {
         bbs::TBBSAutoAdder a;
         a.AutoAddArea(bbstest::DefaultArea(0));
       }},
      {"base AutoAddArea reaches OpenBBS",
       [] {
         bbs::TBBSAutoAdderBase a;
         a.AutoAddArea(bbstest::DefaultArea(0));
       }},
      {"OpenBBS", [] { (void)bbs::TBBSAutoAdderBase().OpenBBS(); }},
      {"AreaPathExists", [] { (void)bbs::TBBSAutoAdderBase().AreaPathExists(); }},
      {"AppendArea", [] { (void)bbs::TBBSAutoAdderBase().AppendArea(); }},
      {"CloseBBS", [] { bbs::TBBSAutoAdderBase().CloseBBS(); }},
      {"BBSFileName", [] { (void)bbs::TBBSAutoAdderBase().BBSFileName(); }},
  };
  // The two AutoAddArea cases do not look alike inside: the first method is abstract itself, while
  // that of the base class fails in an abstract step it calls. Both must show the same code.
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.call), 211) << c.name;
}

}  // namespace
