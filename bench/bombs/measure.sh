#!/bin/bash
# measure.sh LABEL CLI FILE ARGS... : runs CLI ARGS with a data folder of its own and prints
# its exit status, peak resident memory (/usr/bin/time -v) and the peak disk use of the
# data folder (sampled every 0.2 s). Outputs go to $OUT (default /tmp/archive-bombs).
label=$1; cli=$2; shift 3
out=${OUT:-/tmp/archive-bombs}
mkdir -p "$out"
data=$out/data-$label
rm -rf "$data"; mkdir -p "$data"
peak=0
( XDG_DATA_HOME=$data /usr/bin/time -v "$cli" "$@" > $out/$label.out 2> $out/$label.err ) &
pid=$!
while kill -0 $pid 2>/dev/null; do
  used=$(du -sb "$data" 2>/dev/null | cut -f1)
  [ -n "$used" ] && [ "$used" -gt "$peak" ] && peak=$used
  sleep 0.2
done
wait $pid
rss=$(grep "Maximum resident" $out/$label.err | awk '{print $NF}')
wall=$(grep "Elapsed" $out/$label.err | awk '{print $NF}')
exitc=$(grep "Exit status" $out/$label.err | awk '{print $NF}')
left=$(du -sb "$data" | cut -f1)
msg=$(grep -v "^\s" $out/$label.err | grep -v "Command being timed" | head -2 | tr '\n' ' ')
echo "$label: exit=$exitc peakRSS=${rss}KB peakDisk=$peak leftAfter=$left wall=$wall msg=$msg"
rm -rf "$data"
