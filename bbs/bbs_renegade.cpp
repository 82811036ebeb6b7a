/*
 * Supplies the class entry and an id text built from the tag, whose characters past the twelfth
 * are dropped.
 */
#include "bbs/bbs_renegade.h"

namespace bbs {

const AutoAdderClass TAutoAdder_Renegade::kClass{"TAutoAdder_Renegade",
                                                 &MakeAdder<TAutoAdder_Renegade>};

std::string TAutoAdder_Renegade::AreaIdText() {
  return BBSPath() + Tag().substr(0, 12) + ".DIR";
}

}  // namespace bbs
