// Writes a sample configuration directory: the five old-format files of the
// sample generator under their names, through the platform file layer.
#pragma once

#include <cstdint>
#include <string_view>

namespace formats {

// WriteSampleConfig(): creates directory `dir` when it does not exist and
// writes the five old-format files into it under their names. `records` < 0
// takes DefaultSampleRecords(). Returns 0 or the I/O result of the first
// failing operation (nothing after it is attempted).
int WriteSampleConfig(std::string_view dir, uint32_t seed, int records = -1);

}  // namespace formats
