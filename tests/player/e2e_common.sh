# What the end-to-end scripts on a private session bus share; sourced, not run.
# AWAIT_TRIES: how many 50 ms looks await takes before it gives up (default 100, 5 s).

fail() { echo "FAIL: $*" >&2; exit 1; }
pc() { playerctl -p vuro "$@" 2>/dev/null || true; }
# Waits (bounded) until "$@" prints the expected text.
await() {
    local want=$1; shift
    for _ in $(seq "${AWAIT_TRIES:-100}"); do
        [ "$("$@")" = "$want" ] && return 0
        sleep 0.05
    done
    fail "$* gave '$("$@")', expected '$want'"
}
