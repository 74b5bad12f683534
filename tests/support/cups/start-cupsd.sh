#!/bin/sh
# Starts a private CUPS daemon for the printing tests and writes its folder's path to $1.
#
# The daemon runs in the foreground from a temporary folder that holds its configuration,
# state, spool and logs; it listens on 127.0.0.1 at a free port (written to <folder>/server as
# host:port for CUPS_SERVER) and its only queue, "capture", is a raw queue set as the default
# whose backend copies each job's document (and its title and options) into <folder>/capture.
# A system CUPS daemon is never used. stop-cupsd.sh ends it by its PID.
set -eu
state_file="$1"
dir=$(mktemp -d "${TMPDIR:-/tmp}/aldane-cups.XXXXXX")
mkdir -p "$dir/root" "$dir/state" "$dir/cache" "$dir/spool" "$dir/tmp" "$dir/log" "$dir/capture" \
         "$dir/bin/daemon" "$dir/bin/backend" "$dir/bin/filter"
chmod 0755 "$dir" "$dir/capture"
cp /usr/lib/cups/daemon/cups-exec "$dir/bin/daemon/cups-exec"

# The capturing backend: run as root (mode 0700), it copies the job into the URI's folder.
cat > "$dir/bin/backend/capture" <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then
    echo 'direct capture "Unknown" "Document capture"'
    exit 0
fi
folder="${DEVICE_URI#capture:}"
if [ $# -ge 6 ]; then
    cp "$6" "$folder/job-$1.part"
else
    cat > "$folder/job-$1.part"
fi
printf '%s\n' "$3" > "$folder/job-$1.title"
printf '%s\n' "$5" > "$folder/job-$1.options"
mv "$folder/job-$1.part" "$folder/job-$1.pdf"
exit 0
BACKEND
chmod 0700 "$dir/bin/backend/capture"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
server="127.0.0.1:$port"

cat > "$dir/cupsd.conf" <<CONF
Listen $server
WebInterface No
Browsing No
BrowseLocalProtocols none
DefaultShared No
LogLevel warn
MaxLogSize 0
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF

cat > "$dir/cups-files.conf" <<CONF
ServerRoot $dir/root
StateDir $dir/state
CacheDir $dir/cache
RequestRoot $dir/spool
TempDir $dir/tmp
ServerBin $dir/bin
DataDir /usr/share/cups
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice No
CONF

cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" > "$dir/log/cupsd.out" 2>&1 &
echo $! > "$dir/pid"

# Wait until the scheduler answers. `lpstat -r` ends with 0 whether it answers or not: its
# words tell. A loaded machine (sanitizer builds, parallel tests) can take many seconds to start
# it, so the bound is generous; a daemon that ended is a failure at once.
fail() {
    echo "the private CUPS daemon did not start: $1" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2> /dev/null || true
    kill "$(cat "$dir/pid")" 2> /dev/null || true
    exit 1
}
alive() { kill -0 "$(cat "$dir/pid")" 2> /dev/null; }
i=0
until [ "$(LC_ALL=C lpstat -h "$server" -r 2> /dev/null)" = "scheduler is running" ]; do
    i=$((i + 1))
    alive || fail "the daemon ended"
    [ $i -le 1200 ] || fail "no answer within 120 seconds"
    sleep 0.1
done

# The queue and the default: each step retried (with the same bound) while the scheduler still
# settles.
retry() {
    n=0
    until "$@" 2> "$dir/log/lpadmin.err"; do
        n=$((n + 1))
        alive || fail "the daemon ended during: $*"
        [ $n -le 600 ] || { cat "$dir/log/lpadmin.err" >&2; fail "$* kept failing"; }
        sleep 0.2
    done
}
retry lpadmin -h "$server" -p capture -E -v "capture:$dir/capture"
retry lpadmin -h "$server" -d capture
[ "$(LC_ALL=C lpstat -h "$server" -d 2> /dev/null)" = "system default destination: capture" ] ||
    fail "the default queue is not set"
echo "$server" > "$dir/server"
echo "$dir" > "$state_file"
