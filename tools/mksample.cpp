// tolupd_mksample DIR [--seed N] [--records N]: writes a sample configuration
// directory of the five old-format files (MGICFILE.TVN, hatch.tvn,
// fareas.tvn, grpfile.tvn, nodefile.tvn), generated from a seed (default 1).
// DIR and any missing parent directories are created. Without --records
// each file gets a few records.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/sample_dir.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tolupd_mksample DIR [--seed N] [--records N]\n");
  return 2;
}

// A decimal number of 0 to `max`; false for anything else.
bool ParseNumber(std::string_view text, unsigned long max, unsigned long& out) {
  if (text.empty() || text.size() > 10) return false;
  unsigned long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned long>(c - '0');
  }
  if (v > max) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  unsigned long seed = 1;
  long records = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    unsigned long v = 0;
    if ((arg == "--seed" || arg == "--records") && i + 1 < argc) {
      const bool isSeed = arg == "--seed";
      if (!ParseNumber(argv[++i], isSeed ? 0xFFFFFFFFul : 1000000ul, v)) return Usage();
      if (isSeed)
        seed = v;
      else
        records = static_cast<long>(v);
    } else if (!arg.empty() && arg[0] != '-' && dir.empty()) {
      dir = std::string(arg);
    } else {
      return Usage();
    }
  }
  if (dir.empty()) return Usage();
  const int r =
      formats::WriteSampleConfig(dir, static_cast<uint32_t>(seed), static_cast<int>(records));
  if (r != 0) {
    std::fprintf(stderr, "tolupd_mksample: cannot write %s (I/O error %d)\n", dir.c_str(), r);
    return 1;
  }
  return 0;
}
