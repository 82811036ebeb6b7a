/*
 * Supplies the class entry and the id text, a file name joined straight onto the directory.
 */
#include "bbs/bbs_spitfire.h"

namespace bbs {

const AutoAdderClass TAutoAdder_SpitFire::kClass{"TAutoAdder_SpitFire",
                                                 &MakeAdder<TAutoAdder_SpitFire>};

std::string TAutoAdder_SpitFire::AreaIdText() {
  return Directory() + "SFFILES.BBS";
}

}  // namespace bbs
