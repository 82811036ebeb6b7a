# Sourced by the CI scripts: ci_install installs what a script needs.
#
#   ci_install [--optional] ITEM...
#
# An ITEM is a Debian package, present when dpkg knows it as installed, or
# COMMAND=PACKAGE, present when COMMAND is on the path. The missing ones are
# installed with apt-get in one go. With --optional a failed installation
# is not an error (the caller copes without).

ci_install() {
  local optional=0 item need=()
  if [ "${1-}" = "--optional" ]; then
    optional=1
    shift
  fi
  for item in "$@"; do
    if [[ $item == *=* ]]; then
      command -v "${item%%=*}" >/dev/null || need+=("${item#*=}")
    else
      dpkg -s "$item" >/dev/null 2>&1 || need+=("$item")
    fi
  done
  [ ${#need[@]} -gt 0 ] || return 0
  if [ "$optional" -eq 1 ]; then
    { apt-get update && apt-get install -y "${need[@]}"; } || true
  else
    apt-get update
    apt-get install -y "${need[@]}"
  fi
}
