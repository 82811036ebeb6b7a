// The auto-adder registry: 256 class references indexed by the BBS type
// number. Filled once at start-up by RegisterAllAutoAdders() and never
// changed afterwards; a caller looks a class up and creates an adder of it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace bbs {

class TBBSAutoAdder;

// AutoAdderClass: a class reference: the class's name and how to create a
// fresh adder of it (its fields zeroed).
struct AutoAdderClass {
  const char* name;
  std::unique_ptr<TBBSAutoAdder> (*create)();
};

// MakeAdder<T>(): the creation function of a class reference.
template <class T>
std::unique_ptr<TBBSAutoAdder> MakeAdder() {
  return std::make_unique<T>();
}

inline constexpr int kRegistrySlots = 256;

// ClearAutoAdderRegistry(): empties all 256 slots.
void ClearAutoAdderRegistry();

// RegisterAutoAdder(): puts `cls` into slot `bbsType`, replacing what was
// there (nullptr empties the slot).
void RegisterAutoAdder(uint8_t bbsType, const AutoAdderClass* cls);

// FindAutoAdder(): the class registered for `bbsType`, nullptr when none.
const AutoAdderClass* FindAutoAdder(uint8_t bbsType);

// CreateAutoAdder(): a new adder of the class registered for `bbsType`;
// nullptr when the slot is empty.
std::unique_ptr<TBBSAutoAdder> CreateAutoAdder(uint8_t bbsType);

// One member's registration: its class and the BBS types it serves.
struct AutoAdderRegistration {
  const AutoAdderClass* cls;
  std::span<const uint8_t> bbsTypes;
};

// AutoAdderRegistrations(): the members in registration order (RemoteAccess,
// Maximus, Concord, PCBoard, Renegade, ProBoard, TriBBS, SpitFire, TAG,
// ShotGun, QuickBBS) with their BBS types.
std::span<const AutoAdderRegistration> AutoAdderRegistrations();

// RegisterAllAutoAdders(): the start-up step of the registry: empties it,
// then registers every member in registration order. Called once by the
// program's start-up sequence, after the log module is set up.
void RegisterAllAutoAdders();

}  // namespace bbs
