/* Test helper of the Windows check (.ci/windows.sh): writes the name of
 * every entry made in (or renamed into) a directory, one a line, until it
 * is ended. It says "watching" first, once it watches.
 *
 *   tolupd_watch_names DIR
 */
#include <stdio.h>
#include <sys/inotify.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: tolupd_watch_names DIR\n");
    return 2;
  }
  const int fd = inotify_init1(0);
  if (fd < 0 || inotify_add_watch(fd, argv[1], IN_CREATE | IN_MOVED_TO) < 0) {
    perror("tolupd_watch_names");
    return 1;
  }
  printf("watching\n");
  fflush(stdout);
  char buf[8192] __attribute__((aligned(__alignof__(struct inotify_event))));
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return 0;
    for (const char* p = buf; p < buf + n;) {
      const struct inotify_event* e = (const struct inotify_event*)p;
      if (e->len) printf("%s\n", e->name);
      p += sizeof *e + e->len;
    }
    fflush(stdout);
  }
}
