/*
 * Supplies the class entry and the area's id text; file work is left to the base class.
 */
#include "bbs/bbs_quickbbs.h"

namespace bbs {

const AutoAdderClass TAutoAdder_QuickBBS::kClass{"TAutoAdder_QuickBBS",
                                                 &MakeAdder<TAutoAdder_QuickBBS>};

std::string TAutoAdder_QuickBBS::AreaIdText() {
  return Directory() + "FILES.BBS";
}

}  // namespace bbs
