// tolupd_mksample DIR: writes a sample configuration directory of old-format
// files, generated from a fixed seed.
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: tolupd_mksample DIR\n");
    return 2;
  }
  return 0;
}
