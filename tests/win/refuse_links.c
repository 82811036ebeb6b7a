/* Preloaded into Wine by .ci/windows.sh: a file system that refuses hard
 * links, as an SMB server serving a FAT or exFAT share does. Every link made
 * into a directory whose path holds "/nolink/" fails with EPERM, which Wine
 * gives its programs as ERROR_ACCESS_DENIED; everything else goes through.
 *
 *   cc -shared -fPIC -o refuse_links.so tests/win/refuse_links.c
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

static int Refused(const char* path) {
  return path != NULL && strstr(path, "/nolink/") != NULL;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  if (Refused(to)) {
    errno = EPERM;
    return -1;
  }
  return (int)syscall(SYS_linkat, fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
  return linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}
