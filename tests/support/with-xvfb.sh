#!/usr/bin/env bash
# Runs a command on an X server (Xvfb) of its own and answers the command's exit status.
#   with-xvfb.sh [-s 'SERVER ARGUMENTS'] COMMAND [ARGUMENT...]
#
# Each run's server has a display number of its own, however many runs start at once. The
# number is chosen under a lock that every run holds until its server accepts clients (Xvfb
# tells it on -displayfd): the first from 10 up with neither a lock file, nor a socket file, nor
# an abstract socket, then given to the server; a server that cannot take it all the same (a
# server started by other means) ends at once, and the next number is tried. Xvfb's own search
# (-displayfd without a number) is not used: servers searching at once can each bind one of a
# number's two sockets, a client then reaches the one that is leaving the number, and a server
# that met a taken number keeps the sockets of its failed tries, which it then polls without
# end, a processor's worth for as long as it runs.
#
# The server does not start afresh when its last client leaves (-noreset): a client that
# connects while the server resets is refused, and a run's programs come and go (a program that
# ends while the next one connects).
#
# A server that does not answer within XVFB_START_SECONDS (30 by default) is ended and the run
# gives up (exit status 125), so that a server that hangs before it answers holds the lock, and
# every run waiting behind it, no longer than that.
#
# The command gets DISPLAY and XVFB_PID (the server's process, for a test that ends it). When
# the server ends while the command runs, standard error says so ("with-xvfb: the X server :N
# ... went away"), with how it ended and when; a server that does not start is said likewise
# (exit status 125), with its own output.
set -u

server_args='-screen 0 1280x1024x24'
start_seconds=${XVFB_START_SECONDS:-30}
if [ "${1:-}" = -s ]; then
    server_args="${2:-}"
    shift 2
fi
if [ $# -eq 0 ]; then
    echo "usage: with-xvfb.sh [-s 'SERVER ARGUMENTS'] COMMAND [ARGUMENT...]" >&2
    exit 2
fi
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "with-xvfb: Xvfb is not installed" >&2
    exit 125
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX") || exit 125
server=
command_pid=
finish() {
    [ -n "$command_pid" ] && kill "$command_pid" 2>/dev/null
    if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# How a process ended, from the status the shell gives (128 + the signal's number for a signal).
ending() {
    if [ "$1" -gt 128 ]; then
        echo "by signal $(($1 - 128)) ($(kill -l "$1" 2>/dev/null || echo "?"))"
    else
        echo "with status $1"
    fi
}

# The server writes its display number into the pipe once it accepts clients; the pipe ends
# empty when the server ends first.
mkfifo "$dir/display" || exit 125
# The lock lies beside the servers' sockets, in /tmp whatever TMPDIR says.
exec 5>>/tmp/with-xvfb.lock && flock 5 || exit 125
taken() {
    [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ] || grep -q "@/tmp/.X11-unix/X$1\$" /proc/net/unix 2>/dev/null
}
number=
candidate=10
tries=0
while [ -z "$number" ] && [ "$candidate" -lt 1000 ] && [ "$tries" -lt 5 ]; do
    if taken "$candidate"; then
        candidate=$((candidate + 1))
        continue
    fi
    # shellcheck disable=SC2086 # the server's arguments are words
    Xvfb ":$candidate" -displayfd 3 -nolisten tcp -noreset $server_args 3>"$dir/display" 5>&- >"$dir/server.log" 2>&1 &
    server=$!
    answered=0
    read -r -t "$start_seconds" number <"$dir/display" || answered=$?
    if [ "$answered" -gt 128 ]; then
        kill -KILL "$server" 2>/dev/null
        wait "$server" 2>/dev/null
        server=
        exec 5>&-
        echo "with-xvfb: the X server :$candidate did not answer within $start_seconds s" >&2
        [ -s "$dir/server.log" ] && sed 's/^/with-xvfb: server: /' "$dir/server.log" >&2
        exit 125
    fi
    if ! [[ "$number" =~ ^[0-9]+$ ]]; then
        number=
        status=0
        wait "$server" 2>/dev/null || status=$?
        server=
        tries=$((tries + 1))
        candidate=$((candidate + 1))
    fi
done
exec 5>&-
if [ -z "$number" ] && [ "$tries" -eq 0 ]; then
    echo "with-xvfb: no free display number from 10 to 999" >&2
    exit 125
fi
if [ -z "$number" ]; then
    echo "with-xvfb: the X server did not start (it ended $(ending "$status")):" >&2
    cat "$dir/server.log" >&2
    exit 125
fi
started=$SECONDS

# The command in the background, with the script's standard input, so that this shell can see
# the server end while the command runs.
exec 4<&0
DISPLAY=":$number" XVFB_PID=$server "$@" <&4 4<&- &
command_pid=$!
exec 4<&-
status=
while [ -z "$status" ]; do
    ended=
    code=0
    # (bash's own word on a job that a signal ended is left out: the note below says it)
    wait -n -p ended "$command_pid" "${server:-$command_pid}" 2>/dev/null || code=$?
    if [ "$ended" = "$command_pid" ]; then
        status=$code
        command_pid=
    elif [ -n "$server" ] && [ "$ended" = "$server" ]; then
        echo "with-xvfb: the X server :$number (process $server) went away $((SECONDS - started)) s after it" \
             "started, while the command ran: it ended $(ending $code)" >&2
        [ -s "$dir/server.log" ] && sed 's/^/with-xvfb: server: /' "$dir/server.log" >&2
        server=
        # A server that was killed leaves its socket file behind; it goes unless another server
        # has taken the number since.
        grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix 2>/dev/null || rm -f "/tmp/.X11-unix/X$number"
    fi
done
exit "$status"
