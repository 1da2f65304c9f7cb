# Sourced by the host tests that need a JACK server of their own (bash). Defines
#   start_private_jack_server PREFIX FRAMES LOG
# which starts jackd on the dummy driver at 48 kHz with FRAMES a cycle, its output in LOG, and
# exports JACK_DEFAULT_SERVER; it sets jackd_pid, or returns 1 having said why. The caller
# defines stop_process PID (a clean exit lets jackd take its entry out of JACK's registry).
#
# No realtime scheduling: CI machines and containers rarely allow it, and timing in samples
# does not depend on it. Synchronous mode: the server waits for every client to finish its
# cycle, so a busy machine delays the audio instead of dropping a cycle of it (an xrun).
# JACK keeps a machine-wide table of eight servers and frees an entry only when a server of
# the same name starts again: a few fixed names (PREFIX-0 to PREFIX-3) keep a killed run from
# using one up for good. A name is taken under a lock on the whole machine first, so that a run
# from another build tree cannot start jackd under the same name and have its server taken for ours.

start_private_jack_server() {
    local prefix="$1" frames="$2" log="$3" n deadline
    for n in 0 1 2 3; do
        export JACK_DEFAULT_SERVER="$prefix-$n"
        exec {jack_lock}>>"/tmp/$JACK_DEFAULT_SERVER.lock"
        if ! flock -n "$jack_lock"; then
            exec {jack_lock}>&-
            continue
        fi
        jackd --no-realtime -n "$JACK_DEFAULT_SERVER" --sync --timeout 5000 -d dummy -r 48000 -p "$frames" > "$log" 2>&1 &
        jackd_pid=$!
        deadline=$((SECONDS + 10))
        while kill -0 "$jackd_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
            jack_lsp > /dev/null 2>&1 && return 0
            sleep 0.1
        done
        stop_process "$jackd_pid"
        exec {jack_lock}>&-
    done
    echo "No JACK server could be started under $prefix-0 to $prefix-3 (taken by other runs, or jackd failed: see its log)."
    return 1
}
