/*
 * Supplies the class entry and an id text without a file extension.
 */
#include "bbs/bbs_tag.h"

namespace bbs {

const AutoAdderClass TAutoAdder_TAG::kClass{"TAutoAdder_TAG", &MakeAdder<TAutoAdder_TAG>};

std::string TAutoAdder_TAG::AreaIdText() {
  return Directory() + "FILES";
}

}  // namespace bbs
