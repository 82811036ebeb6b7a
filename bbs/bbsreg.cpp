/*
 * Maps a BBS type number to the class that adds areas for that kind of BBS.
 * RegisterAllAutoAdders() fills the slot table from the fixed registration list, and
 * CreateAutoAdder() looks a slot up and calls the class's creation function. Lookups made before
 * anything is registered find empty slots.
 */
#include "bbs/bbsreg.h"

#include <array>

#include "bbs/bbs_concord.h"
#include "bbs/bbs_maximus.h"
#include "bbs/bbs_pcboard.h"
#include "bbs/bbs_proboard.h"
#include "bbs/bbs_quickbbs.h"
#include "bbs/bbs_ra.h"
#include "bbs/bbs_renegade.h"
#include "bbs/bbs_shotgun.h"
#include "bbs/bbs_spitfire.h"
#include "bbs/bbs_tag.h"
#include "bbs/bbs_tribbs.h"
#include "bbs/bbsautoadd.h"

namespace bbs {

namespace {

// The function-local static is set to null pointers on first use, so the table is ready whatever
// the order of start-up.
std::array<const AutoAdderClass*, kRegistrySlots>& Slots() {
  static std::array<const AutoAdderClass*, kRegistrySlots> slots{};
  return slots;
}

// The BBS types each member serves.
constexpr uint8_t kRATypes[] = {6, 15, 34};
constexpr uint8_t kMaximusTypes[] = {22};
constexpr uint8_t kConcordTypes[] = {23};
constexpr uint8_t kPCBoardTypes[] = {8};
constexpr uint8_t kRenegadeTypes[] = {7, 14};
constexpr uint8_t kProBoardTypes[] = {5};
constexpr uint8_t kTriBBSTypes[] = {20};
constexpr uint8_t kSpitFireTypes[] = {9};
constexpr uint8_t kTAGTypes[] = {13};
constexpr uint8_t kShotGunTypes[] = {25};
constexpr uint8_t kQuickBBSTypes[] = {24};

const AutoAdderRegistration kRegistrations[] = {
    {&TAutoAdder_RA::kClass, kRATypes},
    {&TAutoAdder_Maximus::kClass, kMaximusTypes},
    {&TAutoAdder_Concord::kClass, kConcordTypes},
    {&TAutoAdder_PCBoard::kClass, kPCBoardTypes},
    {&TAutoAdder_Renegade::kClass, kRenegadeTypes},
    {&TAutoAdder_ProBoard::kClass, kProBoardTypes},
    {&TAutoAdder_TriBBS::kClass, kTriBBSTypes},
    {&TAutoAdder_SpitFire::kClass, kSpitFireTypes},
    {&TAutoAdder_TAG::kClass, kTAGTypes},
    {&TAutoAdder_ShotGun::kClass, kShotGunTypes},
    {&TAutoAdder_QuickBBS::kClass, kQuickBBSTypes},
};

}  // namespace

void ClearAutoAdderRegistry() {
  Slots().fill(nullptr);
}

void RegisterAutoAdder(uint8_t bbsType, const AutoAdderClass* cls) {
  Slots()[bbsType] = cls;
}

// No range check is needed: a uint8_t index runs from 0 to 255, and there are 256 slots.
const AutoAdderClass* FindAutoAdder(uint8_t bbsType) {
  return Slots()[bbsType];
}

std::unique_ptr<TBBSAutoAdder> CreateAutoAdder(uint8_t bbsType) {
  const AutoAdderClass* cls = FindAutoAdder(bbsType);
  return cls ? cls->create() : nullptr;
}

std::span<const AutoAdderRegistration> AutoAdderRegistrations() {
  return kRegistrations;
}

void RegisterAllAutoAdders() {
  // Emptying first makes a repeated call give the same table. A member with several types fills
  // one slot for each, so types 6, 15 and 34 lead to the same class.
  ClearAutoAdderRegistry();
  for (const AutoAdderRegistration& r : kRegistrations)
    for (uint8_t type : r.bbsTypes) RegisterAutoAdder(type, r.cls);
}

}  // namespace bbs
