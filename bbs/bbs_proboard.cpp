/*
 * Pairs the class name with its factory; the id text relies on Directory() ending with a
 * separator.
 */
#include "bbs/bbs_proboard.h"

namespace bbs {

const AutoAdderClass TAutoAdder_ProBoard::kClass{"TAutoAdder_ProBoard",
                                                 &MakeAdder<TAutoAdder_ProBoard>};

std::string TAutoAdder_ProBoard::AreaIdText() {
  return Directory() + "FILES.BBS";
}

}  // namespace bbs
