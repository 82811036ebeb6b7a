// Included first into every test source of the Windows build: the POSIX
// calls that portable tests use for scratch directories and the
// environment, on the Windows C run-time.
#pragma once

#ifdef _WIN32

#include <direct.h>
#include <stdlib.h>
#include <string.h>

#include <cerrno>
#include <random>

// mkdtemp(): replaces the trailing "XXXXXX" of `tmpl` and creates that
// directory; nullptr when no free name was found.
inline char* mkdtemp(char* tmpl) {
  const size_t len = strlen(tmpl);
  if (len < 6 || strcmp(tmpl + len - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  static std::mt19937 gen(std::random_device{}());
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (size_t i = len - 6; i < len; ++i) tmpl[i] = kChars[gen() % (sizeof kChars - 1)];
    if (_mkdir(tmpl) == 0) return tmpl;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

// An empty value removes the variable from the Windows environment.
inline int unsetenv(const char* name) {
  return _putenv_s(name, "") == 0 ? 0 : -1;
}

#endif  // _WIN32
