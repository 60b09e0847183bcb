# Sourced by run.sh: tells whether a program of the suite already runs for this user.
#
# Each program that allows one copy only holds an exclusive lock on the file
# ravo-instance-<name>.lock in the user's runtime folder while it runs, whichever program
# folder it was started from; a second copy then ends at once without a word.
# ravo_running_lock NAME prints the path of the held lock file and succeeds when the lock of
# program NAME is held now; otherwise it prints nothing and fails.

ravo_running_lock() {
  command -v flock >/dev/null 2>&1 || return 1
  local name dir lock
  name="$(printf '%s' "$1" | tr '[:upper:]' '[:lower:]')"
  # The runtime folder as Qt finds it: XDG_RUNTIME_DIR, else /run/user/<uid>, else
  # <temp>/runtime-<user>. Every one of them that exists is looked at.
  for dir in "${XDG_RUNTIME_DIR:-}" "/run/user/$(id -u)" "${TMPDIR:-/tmp}/runtime-$(id -un)"; do
    [ -n "$dir" ] || continue
    lock="$dir/ravo-instance-$name.lock"
    [ -f "$lock" ] || continue
    if ! flock -n -s "$lock" true 2>/dev/null; then
      printf '%s\n' "$lock"
      return 0
    fi
  done
  return 1
}
