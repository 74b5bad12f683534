#!/bin/sh
# Stops the private CUPS daemon that start-cupsd.sh recorded in $1 (by its PID) and removes
# its folder.
set -u
state_file="$1"
[ -f "$state_file" ] || exit 0
dir=$(cat "$state_file")
if [ -f "$dir/pid" ]; then
    pid=$(cat "$dir/pid")
    kill "$pid" 2> /dev/null
    i=0
    while kill -0 "$pid" 2> /dev/null && [ $i -lt 50 ]; do
        sleep 0.1
        i=$((i + 1))
    done
fi
case "$dir" in
    */aldane-cups.*) rm -rf "$dir" ;;
esac
rm -f "$state_file"
