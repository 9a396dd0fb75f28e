#!/bin/sh
# make_tuning_data.sh: the tuner's positions, from self-play games of vekna_tune at a fixed depth.
#   bench/make_tuning_data.sh BUILD_DIR OUT_DIR VARIANT [GAMES_PER_PROCESS] [DEPTH] [PROCESSES] [FIRST_SEED]
# Each process plays its games from the openings of bench/tune/openings (a few random half-moves
# after each) with its own seed (FIRST_SEED, FIRST_SEED + 1, ...); the quiet positions of all of
# them, and of an OUT_DIR/VARIANT.epd made before, are joined and deduplicated by position into
# OUT_DIR/VARIANT.epd.
set -eu
build=$1
out=$2
variant=$3
games=${4:-14000}
depth=${5:-3}
processes=${6:-4}
first_seed=${7:-1}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
start=$(date +%s)
seed=$first_seed
pids=""
while [ "$seed" -lt $((first_seed + processes)) ]; do
    "$build/vekna_tune" play "$variant" "$here/tune/openings/$variant.epd" "$out/$variant.$seed.part" \
        "$games" "$depth" "$seed" 2> "$out/$variant.$seed.log" &
    pids="$pids $!"
    seed=$((seed + 1))
done
# A process stopped early (killed) still gives the positions of its finished games.
for pid in $pids; do wait "$pid" || true; done
# The same position from two games is kept once, with the result of the first.
touch "$out/$variant.epd"
cat "$out/$variant.epd" "$out/$variant".*.part | awk -F';' '!seen[$1]++' > "$out/$variant.joined"
mv "$out/$variant.joined" "$out/$variant.epd"
rm -f "$out/$variant".*.part
echo "$variant: $(wc -l < "$out/$variant.epd") positions in $(( $(date +%s) - start )) s"
