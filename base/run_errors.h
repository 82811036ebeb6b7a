// The run-time error numbers by name, and their texts: one list,
// base/run_errors.def, read here twice.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// run_error::kFileNotFound and the rest: plain ints, as the I/O results
// they are compared with.
namespace run_error {
enum : int {
#define RUN_ERROR(name, number, text) name = (number),
#include "base/run_errors.def"
#undef RUN_ERROR
};
}  // namespace run_error

struct RunErrorEntry {
  uint16_t number;
  std::string_view text;
};

// kRunErrors: every listed number with its text, by number.
inline constexpr RunErrorEntry kRunErrors[] = {
#define RUN_ERROR(name, number, text) {(number), (text)},
#include "base/run_errors.def"
#undef RUN_ERROR
};

}  // namespace platform
