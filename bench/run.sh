#!/usr/bin/env bash
# The performance benchmark: quarrymark side by side with the tools an operator would use instead,
# on the same generated logs, in one run, reported as ratios against the targets.
#
#   bench/run.sh [--quick] [--huge[=DIR]] [--build-dir DIR] [--no-build] [--out FILE] [--strict]
#
#   --quick       a smoke run: 10 thousand and 100 thousand records, few runs, short waits
#   --huge        also the search on 100 million records (a 6.4 GB log, generated once into DIR,
#                 default /tmp/quarrymark-bench-huge, and kept there for the next run)
#   --build-dir   the CMake build directory to use (default: build); configured when missing
#   --no-build    use the binaries already built there
#   --out FILE    where the Markdown report goes (default: DIR/bench/results.md)
#   --strict      exit 1 when a target is missed (by default only a broken run fails)
#
# The logs are generated into a temporary directory under /tmp and removed at the end.
#
# The trap's cleanup and the functions tmux_measure calls by name look unreachable to shellcheck.
# shellcheck disable=SC2317
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
quick=0
huge=0
huge_dir=/tmp/quarrymark-bench-huge
build=1
strict=0
build_dir=$root/build
out=
while (($#)); do
  case $1 in
    --quick) quick=1 ;;
    --no-build) build=0 ;;
    --strict) strict=1 ;;
    --build-dir) build_dir=$(realpath -m "$2"); shift ;;
    --out) out=$(realpath -m "$2"); shift ;;
    --huge) huge=1 ;;
    --huge=*) huge=1; huge_dir=$(realpath -m "${1#--huge=}") ;;
    -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
out=${out:-$build_dir/bench/results.md}

if ((build)); then
  if [[ ! -f $build_dir/CMakeCache.txt ]]; then
    (cd "$root" && cmake --preset default -B "$build_dir" >/dev/null)
  fi
  cmake --build "$build_dir" --target quarrymark make_callers pty_drive screen_model_bench >/dev/null
fi
quarrymark=$build_dir/quarrymark
make_callers=$build_dir/tools/make_callers
drive=$build_dir/bench/pty_drive
model_bench=$build_dir/bench/screen_model_bench
for tool in "$quarrymark" "$make_callers" "$drive"; do
  [[ -x $tool ]] || { echo "run.sh: $tool is not built" >&2; exit 2; }
done
for tool in tmux less fold tac grep cat awk; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 2; }
done

load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)
work=$(mktemp -d /tmp/quarrymark-bench.XXXXXX)
tmux_socket=$work/tmux.socket
cleanup() {
  tmux -S "$tmux_socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# What each size is called, how many records it has, how many runs it gets.
if ((quick)); then
  sizes=(10k 100k)
  runs_small=3
  runs_large=3
  idle_seconds=2
  tmux_sizes=(10k 100k)
  browse_keys=200
  bench_min_time=0.05
else
  sizes=(10k 1m 10m)
  runs_small=7
  runs_large=3
  idle_seconds=10
  tmux_sizes=(10k 1m 10m)
  browse_keys=1000
  bench_min_time=0.5
fi
declare -A records=([10k]=10000 [100k]=100000 [1m]=1000000 [10m]=10000000 [100m]=100000000)
small=${sizes[0]}
large=${sizes[-1]}
runs_for() { [[ $1 == 10m ]] && echo "$runs_large" || echo "$runs_small"; }
# The other shapes of log the search is run on, at the largest size (make_callers --shape).
shapes=(crlf nul formfeed random)

needle=NOSUCHFILE.ZIP  # appears in no record
hit_needle=QMNEEDLE.ZIP  # in every 100th record of the logs hits.log
seed=1987
timeout=300

declare -A R  # results: R[name.field]
failures=()

note() { printf '%s\n' "$*" >&2; }

# drive NAME [pty_drive options and steps] -- COMMAND...: the summary's fields go to R[NAME.*].
drive() {
  local name=$1
  shift
  local line status=0
  line=$("$drive" --label "$name" --timeout "$timeout" "$@") || status=$?
  if ((status)) && [[ -z $line ]]; then
    failures+=("$name: the driver failed (status $status)")
    return
  fi
  local pair
  for pair in ${line#* }; do R[$name.${pair%%=*}]=${pair#*=}; done
  ((status == 3)) && failures+=("$name: timed out after $timeout s")
  note "  $name: wall ${R[$name.wall_median]} s (${R[$name.wall_min]}-${R[$name.wall_max]})," \
    "cpu ${R[$name.cpu_median]} s, rss ${R[$name.rss_kib]} KiB, ${R[$name.bytes]} bytes"
}

# The program must have quit normally: a failure or a lost terminal exits with status 1.
expect_clean_exit() {
  [[ ${R[$1.exit]:-} == 0 ]] || failures+=("$1: quarrymark exited with status ${R[$1.exit]:-?}")
}

# expect_status NAME STATUS WHAT: an answer's run must end with grep's STATUS for WHAT.
expect_status() {
  [[ ${R[$1.exit]:-} == "$2" ]] ||
    failures+=("$1: exited with status ${R[$1.exit]:-?}, not $2 ($3)")
}

# ---- the logs -------------------------------------------------------------------------------
note "generating logs in $work"
for size in "${sizes[@]}"; do
  mkdir -p "$work/$size"
  "$make_callers" --records "${records[$size]}" --seed "$seed" --out "$work/$size/CALLERS"
  fold -w 64 "$work/$size/CALLERS" >"$work/$size/folded.txt"
  "$make_callers" --records "${records[$size]}" --seed "$seed" --needle "$hit_needle" \
    --needle-every 100 --out "$work/$size/hits.log"
  fold -w 64 "$work/$size/hits.log" >"$work/$size/hits.txt"
  # into the page cache
  cat "$work/$size/CALLERS" "$work/$size/folded.txt" "$work/$size/hits.log" "$work/$size/hits.txt" \
    >/dev/null
done
for shape in "${shapes[@]}"; do
  mkdir -p "$work/$shape"
  "$make_callers" --records "${records[$large]}" --seed "$seed" --shape "$shape" \
    --out "$work/$shape/CALLERS"
done
head -n 100 "$work/$small/folded.txt" >"$work/small.txt"
mkdir -p "$work/empty"
# Written back to the disk before anything is measured, so that no run waits behind it.
sync

# ---- start and quit ---------------------------------------------------------------------------
# A few milliseconds each, so the three take turns, round after round, and the figures are the
# medians of the rounds' medians.
# combine NAME ROUNDS: R[NAME.*] from R[NAME.1.*] ... R[NAME.ROUNDS.*].
combine() {
  local name=$1 rounds=$2 field r
  for field in wall_median cpu_median; do
    R[$name.$field]=$(for ((r = 1; r <= rounds; ++r)); do echo "${R[$name.$r.$field]:-nan}"; done |
      sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  done
  R[$name.wall_min]=$(for ((r = 1; r <= rounds; ++r)); do echo "${R[$name.$r.wall_min]:-nan}"; done | sort -g | head -1)
  R[$name.wall_max]=$(for ((r = 1; r <= rounds; ++r)); do echo "${R[$name.$r.wall_max]:-nan}"; done | sort -g | tail -1)
  R[$name.rss_kib]=${R[$name.$rounds.rss_kib]:-}
  R[$name.bytes]=${R[$name.$rounds.bytes]:-}
  R[$name.exit]=${R[$name.$rounds.exit]:-}
}
note "start and quit"
rounds=5
((quick)) && rounds=2
for ((round = 1; round <= rounds; ++round)); do
  drive "start_quit.$round" --runs 11 --warmup 1 --cwd "$work/empty" --send 3 -- "$quarrymark"
  drive "start_title.$round" --runs 11 --warmup 1 --cwd "$work/empty" --await '3. quit' --send 3 \
    -- "$quarrymark"
  drive "less_quit.$round" --runs 11 --warmup 1 --cwd "$work" --send q -- less small.txt
done
for name in start_quit start_title less_quit; do combine "$name" "$rounds"; done
expect_clean_exit start_quit
expect_clean_exit start_title

# ---- search and peers, on the pseudo-terminal ------------------------------------------------
for size in "${sizes[@]}"; do
  note "search and peers, ${records[$size]} records"
  dir=$work/$size
  runs=$(runs_for "$size")
  drive "search.$size" --runs "$runs" --warmup 1 --cwd "$dir" --send "1$needle\\rx3" -- "$quarrymark"
  expect_clean_exit "search.$size"
  drive "cat.$size" --runs "$runs" --warmup 1 --cwd "$dir" -- sh -c 'exec cat CALLERS >/dev/null'
  drive "grep.$size" --runs "$runs" --warmup 1 --cwd "$dir" -- grep -c -F "$needle" folded.txt
  [[ ${R[grep.$size.exit]:-} == 1 ]] || failures+=("grep.$size: the needle $needle is in the log")
  drive "tacgrep.$size" --runs "$runs" --cwd "$dir" -- sh -c "tac folded.txt | grep -F $needle"
  drive "tacprint.$size" --runs "$runs" --cwd "$dir" -- sh -c 'fold -w 64 CALLERS | tac'
done

# ---- the search on 100 million records -------------------------------------------------------
# Right after the search on 10 million records, the log read twice and a warm-up run before the
# three that count; `cat` of the log as well, the floor at this size.
if ((huge)); then
  huge_log=$huge_dir/CALLERS
  huge_bytes=$((records[100m] * 64))
  if [[ ! -f $huge_log || $(stat -c %s "$huge_log") != "$huge_bytes" ]]; then
    note "generating the 100-million-record log in $huge_dir (kept for the next --huge run)"
    mkdir -p "$huge_dir"
    "$make_callers" --records "${records[100m]}" --seed "$seed" --out "$huge_log"
    sync
  fi
  note "search, ${records[100m]} records: $huge_log (remove $huge_dir when done)"
  cat "$huge_log" >/dev/null
  cat "$huge_log" >/dev/null
  drive search.100m --runs 3 --warmup 1 --cwd "$huge_dir" --send "1$needle\\rx3" -- "$quarrymark"
  expect_clean_exit search.100m
  drive cat.100m --runs 3 --warmup 1 --cwd "$huge_dir" -- sh -c 'exec cat CALLERS >/dev/null'
fi

# ---- the search on other shapes of log --------------------------------------------------------
for shape in "${shapes[@]}"; do
  note "search, ${records[$large]} records of shape $shape"
  drive "search_$shape.$large" --runs "$(runs_for "$large")" --warmup 1 --cwd "$work/$shape" \
    --send "1$needle\\rx3" -- "$quarrymark"
  expect_clean_exit "search_$shape.$large"
done

# ---- --find and peers ------------------------------------------------------------------------
for size in "${sizes[@]}"; do
  note "--find and peers, ${records[$size]} records"
  dir=$work/$size
  runs=$(runs_for "$size")
  drive "find.$size" --runs "$runs" --warmup 1 --cwd "$dir" -- "$quarrymark" --find "$needle" CALLERS
  expect_status "find.$size" 1 "no match"
  drive "findhits.$size" --runs "$runs" --warmup 1 --cwd "$dir" -- \
    sh -c "exec '$quarrymark' --find $hit_needle hits.log >/dev/null"
  expect_status "findhits.$size" 0 found
  drive "tacgrephits.$size" --runs "$runs" --cwd "$dir" -- \
    sh -c "tac hits.txt | grep -F $hit_needle >/dev/null"
done

# ---- the answers about sessions, an archive of logs, a pipe ------------------------------------
# On the largest log: one caller's sessions, one day's, the sessions of one file's transfers, and
# those of the needle in every 100th record (a thirteenth of the log written out), each output to
# /dev/null; their peak RSS against --find's.
answer_caller='JUDY MEYER'
answer_day=1987-03-20
answer_file=EDITR2.ZIP
note "the answers about sessions, ${records[$large]} records"
dir=$work/$large
runs=$(runs_for "$large")
# They and cat take turns, round after round, as start and quit do, and the figures are the
# medians of the rounds' medians: the load of a shared machine changes over the minutes of a run.
answer_rounds=5
((quick)) && answer_rounds=2
for ((round = 1; round <= answer_rounds; ++round)); do
  drive "cat_answers.$large.$round" --runs 3 --warmup 1 --cwd "$dir" -- \
    sh -c 'exec cat CALLERS >/dev/null'
  drive "caller.$large.$round" --runs 3 --warmup 1 --cwd "$dir" -- \
    sh -c "exec '$quarrymark' --caller '$answer_caller' CALLERS >/dev/null"
  drive "days.$large.$round" --runs 3 --warmup 1 --cwd "$dir" -- \
    sh -c "exec '$quarrymark' --since $answer_day --until $answer_day CALLERS >/dev/null"
  drive "session.$large.$round" --runs 3 --warmup 1 --cwd "$dir" -- \
    sh -c "exec '$quarrymark' --session --find $answer_file CALLERS >/dev/null"
  drive "sessionhits.$large.$round" --runs 3 --warmup 1 --cwd "$dir" -- \
    sh -c "exec '$quarrymark' --session --find $hit_needle hits.log >/dev/null"
done
for name in cat_answers caller days session sessionhits; do
  combine "$name.$large" "$answer_rounds"
done
for name in caller days session sessionhits; do
  expect_status "$name.$large" 0 found
done

# An archive of pruned logs: the largest log cut into logs of 1000 records (10,000 of them on 10
# million records), answered in one run against cat and grep -F -c over them all.
archive=$work/archive
mkdir -p "$archive"
archive_logs=$((records[$large] / 1000))
((archive_logs > 10000)) && archive_logs=10000
head -c $((archive_logs * 64000)) "$work/$large/CALLERS" | split -b 64000 -d -a 5 - "$archive/CALLERS."
cat "$archive"/* >/dev/null
note "an archive of $archive_logs logs of 1000 records"
drive archive_find --runs "$runs" --warmup 1 --cwd "$archive" -- \
  sh -c "exec '$quarrymark' --find $needle CALLERS.*"
expect_status archive_find 1 "no match"
drive archive_cat --runs "$runs" --warmup 1 --cwd "$archive" -- sh -c 'exec cat CALLERS.* >/dev/null'
drive archive_grep --runs "$runs" --warmup 1 --cwd "$archive" -- \
  sh -c "exec grep -F -c $needle CALLERS.* >/dev/null"

# The largest log through a pipe, as standard input, against the pipe into wc -c.
note "a pipe, ${records[$large]} records"
drive pipe_find --runs "$runs" --warmup 1 --cwd "$dir" -- \
  sh -c "cat CALLERS | '$quarrymark' --find $needle -"
expect_status pipe_find 1 "no match"
drive pipe_wc --runs "$runs" --warmup 1 --cwd "$dir" -- sh -c 'cat CALLERS | wc -c >/dev/null'

# ---- the browser --------------------------------------------------------------------------------
# Keys in xterm's normal-mode encoding: End, Home, PgUp, PgDn, up and down in a fixed mix.
browse_script=$work/browse.keys
awk -v n="$browse_keys" 'BEGIN {
  split("\033[F \033[H \033[5~ \033[6~ \033[A \033[B", keys, " ")
  state = 1
  printf "2 "  # the menu choice, then the key that leaves the help screen
  for (i = 0; i < n; ++i) {
    state = (state * 75 + 74) % 65537
    printf "%s", keys[int(state / 7) % 6 + 1]
  }
  printf "q3"
}' >"$browse_script"
for size in "${sizes[@]}"; do
  note "browser, $browse_keys keys, ${records[$size]} records"
  drive "browse.$size" --runs "$(runs_for "$size")" --warmup 1 --cwd "$work/$size" \
    --send-file "$browse_script" -- "$quarrymark"
  expect_clean_exit "browse.$size"
done

# ---- the viewer -------------------------------------------------------------------------------
# Keys typed ahead, as for the browser; the moves alone (End, Home, PgUp, PgDn, up and down in
# the browser's mix), then g jumps to records spread over the log, then d jumps to dates spread
# over it, each against the viewer's start and quit with q typed ahead. The d jumps go to a log
# whose dates grow with the record number all the way (make_callers --pace): on the others,
# with more than a hundred years of calls, the two-digit years come round again, and the viewer
# rightly scans instead of searching.
view_pace=32
view_keys_script=$work/view.keys
awk -v n="$browse_keys" 'BEGIN {
  split("\033[F \033[H \033[5~ \033[6~ \033[A \033[B", keys, " ")
  state = 1
  for (i = 0; i < n; ++i) {
    state = (state * 75 + 74) % 65537
    printf "%s", keys[int(state / 7) % 6 + 1]
  }
  printf "q"
}' >"$view_keys_script"
view_jumps=100
# view_jump_scripts SIZE DIR: DIR/jumps.g for the log of SIZE in DIR, DIR/dated/jumps.d for the
# dated log of DIR/dated (generated when missing).
view_jump_scripts() {
  local count=${records[$1]} dir=$2 first last span
  awk -v n="$view_jumps" -v count="$count" 'BEGIN {
    state = 7
    for (i = 0; i < n; ++i) { state = (state * 1103515245 + 12345) % 2147483648; printf "g%d\r", state % count + 1 }
    printf "q"
  }' >"$dir/jumps.g"
  mkdir -p "$dir/dated"
  if [[ ! -f $dir/dated/CALLERS || $(stat -c %s "$dir/dated/CALLERS") != $((count * 64)) ]]; then
    "$make_callers" --records "$count" --seed "$seed" --pace "$view_pace" --out "$dir/dated/CALLERS"
  fi
  dir=$dir/dated
  # The dates of the first and the last logon record, MM-DD-YY, as ISO dates. Every stage reads
  # all of its input: one that stopped at the first date (grep -m1) could leave fold writing to a
  # closed pipe, a failure under pipefail.
  first=$(head -c 64000 "$dir/CALLERS" | fold -w 64 | grep -oE '[0-9]{2}-[0-9]{2}-[0-9]{2}' | sed -n 1p)
  last=$(tail -c 64000 "$dir/CALLERS" | fold -w 64 | grep -oE '[0-9]{2}-[0-9]{2}-[0-9]{2}' | tail -1)
  iso() { local y=${1:6:2}; printf '%s-%s-%s' "$((10#$y < 80 ? 20 : 19))$y" "${1:0:2}" "${1:3:2}"; }
  first=$(iso "$first") last=$(iso "$last")
  span=$((($(date -u -d "$last" +%s) - $(date -u -d "$first" +%s)) / 86400 + 1))
  local i day
  for ((i = 0; i < view_jumps; ++i)); do
    day=$(date -u -d "$first + $((i * 7919 % span)) days" +%Y-%m-%d)
    printf 'd%s\r' "$day"
  done >"$dir/jumps.d"
  printf q >>"$dir/jumps.d"
}
view_sizes=("${sizes[@]}")
((huge)) && view_sizes+=(100m)
for size in "${view_sizes[@]}"; do
  note "viewer, ${records[$size]} records"
  dir=$work/$size
  [[ $size == 100m ]] && dir=$huge_dir
  view_jump_scripts "$size" "$dir"
  runs=$(runs_for "$size")
  [[ $size == 100m ]] && runs=3
  drive "view_quit.$size" --runs "$runs" --warmup 1 --cwd "$dir" --send q -- \
    "$quarrymark" --view CALLERS
  drive "view_keys.$size" --runs "$runs" --warmup 1 --cwd "$dir" --send-file "$view_keys_script" -- \
    "$quarrymark" --view CALLERS
  drive "view_g.$size" --runs "$runs" --warmup 1 --cwd "$dir" --send-file "$dir/jumps.g" -- \
    "$quarrymark" --view CALLERS
  drive "view_d.$size" --runs "$runs" --warmup 1 --cwd "$dir/dated" \
    --send-file "$dir/dated/jumps.d" -- "$quarrymark" --view CALLERS
  # A search to the end: it ends when the status row says nothing older holds the text; a key
  # typed before that would stop it.
  drive "view_search.$size" --runs "$runs" --warmup 1 --cwd "$dir" --send "/$needle\\r" \
    --await 'older record holds' --send q -- "$quarrymark" --view CALLERS
  for name in view_quit view_keys view_g view_d view_search; do expect_clean_exit "$name.$size"; done
done
# The bytes one key's frame writes: the first screen shown, then the key and its frame (the
# program quiet again), against the first screen alone.
first_screen="$((records[$small] - 23))-${records[$small]}/${records[$small]}"
drive view_first --runs 3 --cwd "$work/$small" --await "$first_screen" --send q -- \
  "$quarrymark" --view CALLERS
drive view_down --runs 3 --settle 100 --cwd "$work/$small" --await "$first_screen" \
  --send '\e[B' --answer --send q -- "$quarrymark" --view CALLERS
drive view_pgdn --runs 3 --settle 100 --cwd "$work/$small" --await "$first_screen" \
  --send '\e[6~' --answer --send q -- "$quarrymark" --view CALLERS
for name in view_first view_down view_pgdn; do expect_clean_exit "$name"; done

# ---- waiting for a key -------------------------------------------------------------------------
note "waiting for a key, $idle_seconds s in each state"
drive idle.menu --runs 1 --cwd "$work/$small" --idle "$idle_seconds" --send 3 -- "$quarrymark"
drive idle.search --runs 1 --cwd "$work/$small" --send "1$needle\\r" --idle "$idle_seconds" \
  --send x3 -- "$quarrymark"
drive idle.browse --runs 1 --cwd "$work/$large" --send '2 \e[F' --idle "$idle_seconds" \
  --send q3 -- "$quarrymark"
drive idle.view --runs 1 --cwd "$work/$large" --send '\e[F' --idle "$idle_seconds" --send q -- \
  "$quarrymark" --view CALLERS
drive idle.follow --runs 1 --cwd "$work/$large" --send 'F' --idle "$idle_seconds" --send xq -- \
  "$quarrymark" --view CALLERS
for state in menu search browse view follow; do expect_clean_exit "idle.$state"; done

# ---- inside tmux --------------------------------------------------------------------------------
tmux_() { tmux -S "$tmux_socket" -f /dev/null "$@"; }
now() { echo "$EPOCHREALTIME"; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", b - a }'; }

# wait_for SESSION REGEX SECONDS: polls the pane until a line matches; fails on timeout.
wait_for() {
  local session=$1 pattern=$2 limit=$3 start=$SECONDS
  until tmux_ capture-pane -p -t "$session" 2>/dev/null | grep -qE -- "$pattern"; do
    if ((SECONDS - start > limit)); then return 1; fi
    sleep 0.01
  done
}

# The search from Enter to its final screen, where record 1 shows on the last line listed.
tmux_search() {
  local size=$1 session=qm$RANDOM
  tmux_ new-session -d -x 80 -y 25 -s "$session" -c "$work/$size" "$quarrymark"
  wait_for "$session" '3\. quit' 30 || { echo fail; return; }
  tmux_ send-keys -t "$session" 1
  wait_for "$session" 'Input filename to search for' 30 || { echo fail; return; }
  tmux_ send-keys -t "$session" -l "$needle"
  local start
  start=$(now)
  tmux_ send-keys -t "$session" Enter
  wait_for "$session" '^ 1 ' "$timeout" || { echo fail; return; }
  elapsed "$start" "$(now)"
  tmux_ send-keys -t "$session" x 3
  local waited=0
  while tmux_ has-session -t "$session" 2>/dev/null && ((waited++ < 500)); do sleep 0.01; done
  tmux_ kill-session -t "$session" 2>/dev/null || true
}

# The log printed newest-first into the same tmux, from Enter until a marker behind it shows.
tmux_tac() {
  local size=$1 session=tac$RANDOM
  tmux_ new-session -d -x 80 -y 25 -s "$session" -c "$work/$size" "env PS1='$ ' sh"
  wait_for "$session" '^\$' 30 || { echo fail; return; }
  tmux_ send-keys -t "$session" -l 'fold -w 64 CALLERS | tac; echo BENCH-DONE'
  local start
  start=$(now)
  tmux_ send-keys -t "$session" Enter
  wait_for "$session" '^BENCH-DONE$' "$timeout" || { echo fail; return; }
  elapsed "$start" "$(now)"
  tmux_ kill-session -t "$session" 2>/dev/null || true
}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minmax() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo, hi }'; }

# tmux_measure NAME RUNS FUNCTION SIZE: R[NAME.wall_median], R[NAME.wall_min], R[NAME.wall_max].
tmux_measure() {
  local name=$1 count=$2 function=$3 size=$4 times=() t i
  for ((i = 0; i < count; ++i)); do
    t=$($function "$size")
    if [[ $t == fail ]]; then
      failures+=("$name: the final screen never showed in tmux")
      return
    fi
    times+=("$t")
  done
  R[$name.wall_median]=$(printf '%s\n' "${times[@]}" | median)
  read -r "R[$name.wall_min]" "R[$name.wall_max]" < <(printf '%s\n' "${times[@]}" | minmax)
  note "  $name: ${R[$name.wall_median]} s (${R[$name.wall_min]}-${R[$name.wall_max]})"
}

# The viewer following a copy of the smallest log in tmux: for each of FOLLOW_APPENDS records
# appended, the seconds from the append until the pane shows it on its top row.
follow_appends=20
tmux_follow() {
  local session=fw$RANDOM dir=$work/follow i start
  rm -rf "$dir" && mkdir -p "$dir" && cp "$work/$small/CALLERS" "$dir/CALLERS"
  tmux_ new-session -d -x 80 -y 25 -s "$session" -c "$dir" "$quarrymark --view CALLERS"
  wait_for "$session" "/${records[$small]}" 30 || { echo fail; return; }
  tmux_ send-keys -t "$session" F
  wait_for "$session" '^ Following' 30 || { echo fail; return; }
  for ((i = 1; i <= follow_appends; ++i)); do
    start=$(now)
    printf '%-64s' "FOLLOWED RECORD $i" >>"$dir/CALLERS"
    wait_for "$session" "^[0-9]+ FOLLOWED RECORD $i( |$)" 30 || { echo fail; return; }
    elapsed "$start" "$(now)"
    echo
  done
  tmux_ send-keys -t "$session" x q
  tmux_ kill-session -t "$session" 2>/dev/null || true
}

tmux_ new-session -d -x 80 -y 25 -s keeper 'exec sleep 100000'
note "the viewer following a log in tmux, $follow_appends records appended"
mapfile -t follow_times < <(tmux_follow)
if [[ ${follow_times[0]:-fail} == fail || ${#follow_times[@]} != "$follow_appends" ]]; then
  failures+=("follow: an appended record never showed in tmux")
else
  R[follow.wall_median]=$(printf '%s\n' "${follow_times[@]}" | median)
  read -r "R[follow.wall_min]" "R[follow.wall_max]" < <(printf '%s\n' "${follow_times[@]}" | minmax)
  note "  follow: ${R[follow.wall_median]} s (${R[follow.wall_min]}-${R[follow.wall_max]})"
fi
# --follow on a copy of the smallest log: for each of follow_appends records appended, the seconds
# from the append until quarrymark has written the match and its logon record (read from a FIFO);
# then its CPU time over idle_seconds of a log that does not change (/proc/PID/stat).
answer_follow() {
  local dir=$work/answer-follow i start line pid ticks_before ticks_after
  rm -rf "$dir" && mkdir -p "$dir" && cp "$work/$small/CALLERS" "$dir/CALLERS"
  mkfifo "$dir/out"
  "$quarrymark" --find FOLLOWED --follow "$dir/CALLERS" >"$dir/out" 2>/dev/null &
  pid=$!
  exec 3<"$dir/out"
  for ((i = 1; i <= follow_appends; ++i)); do
    start=$(now)
    printf '%-64s' "     FOLLOWED RECORD $i" >>"$dir/CALLERS"
    # The match and its logon record: two lines.
    if ! read -r -t 30 line <&3 || ! read -r -t 30 line <&3; then
      echo fail
      kill "$pid"
      return
    fi
    elapsed "$start" "$(now)"
    echo
  done
  read -r -a ticks_before < <(cut -d' ' -f14,15 "/proc/$pid/stat")
  sleep "$idle_seconds"
  read -r -a ticks_after < <(cut -d' ' -f14,15 "/proc/$pid/stat")
  echo "idle $(((ticks_after[0] + ticks_after[1]) - (ticks_before[0] + ticks_before[1])))"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  exec 3<&-
}
note "--follow, $follow_appends records appended, then $idle_seconds s idle"
mapfile -t answer_follow_lines < <(answer_follow)
if [[ ${answer_follow_lines[-1]:-} != idle\ * || ${#answer_follow_lines[@]} != $((follow_appends + 1)) ]]; then
  failures+=("answer_follow: an appended record was never answered")
else
  R[answer_follow.wall_median]=$(printf '%s\n' "${answer_follow_lines[@]:0:follow_appends}" | median)
  read -r "R[answer_follow.wall_min]" "R[answer_follow.wall_max]" < <(
    printf '%s\n' "${answer_follow_lines[@]:0:follow_appends}" | minmax)
  R[answer_follow.idle1_cpu]=$(awk -v t="${answer_follow_lines[-1]#idle }" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.2f", t / hz }')
  note "  answer_follow: ${R[answer_follow.wall_median]} s (${R[answer_follow.wall_min]}-" \
    "${R[answer_follow.wall_max]}), idle CPU ${R[answer_follow.idle1_cpu]} s"
fi

for size in "${tmux_sizes[@]}"; do
  note "inside tmux, ${records[$size]} records"
  runs=$(runs_for "$size")
  tmux_measure "tmux_search.$size" "$runs" tmux_search "$size"
  tmux_measure "tmux_tac.$size" "$([[ $size == 10m ]] && echo 1 || echo "$runs")" tmux_tac "$size"
done
tmux_ kill-server 2>/dev/null || true

# ---- the screen model ---------------------------------------------------------------------------
model_lines=()
if [[ -x $model_bench ]]; then
  note "screen model microbenchmarks"
  while IFS=, read -r bench_name _ _ cpu_time unit _ items _; do
    bench_name=${bench_name//\"/}
    [[ $bench_name == BM_* ]] || continue
    model_lines+=("$(awk -v n="$bench_name" -v c="$cpu_time" -v u="$unit" -v i="$items" \
      'BEGIN { printf "| `%s` | %.1f %s | %.2f million |", n, c, u, i / 1e6 }')")
  done < <("$model_bench" --benchmark_min_time="$bench_min_time" --benchmark_format=csv 2>/dev/null)
fi

# ---- the report ------------------------------------------------------------------------------------
get() { echo "${R[$1]:-nan}"; }
# calc EXPRESSION [DECIMALS]: the value, or nan when a figure in it is missing.
calc() {
  [[ $1 == *nan* ]] && { echo nan; return; }
  awk "BEGIN { printf \"%.${2:-3}f\", $1 }" 2>/dev/null || echo nan
}
size_bytes=$(stat -c %s "$work/$large/CALLERS")

targets=()  # Markdown rows
console_rows=()
missed=0
# target WHAT MEASURED RATIO OP LIMIT: the ratio and the limit compare on their leading numbers.
target() {
  local verdict
  verdict=$(awk -v r="$3" -v l="$5" -v op="$4" 'BEGIN {
    if (r == "nan" || r == "") { print "no figure"; exit }
    r += 0; l += 0
    ok = (op == "<=") ? r <= l : (op == "<") ? r < l : r >= l
    print ok ? "met" : "MISSED" }')
  [[ $verdict == met ]] || missed=$((missed + 1))
  targets+=("| $1 | $2 | $3 | $4 $5 | $verdict |")
  console_rows+=("$(printf '%-7s %-14s %-11s  %s' "$verdict" "$3" "$4 $5" "$(sed 's/`//g; s/\\|/|/g' <<<"$1")")")
}

search=$(get "search.$large.wall_median")
cat_time=$(get "cat.$large.wall_median")
grep_time=$(get "grep.$large.wall_median")
tacgrep=$(get "tacgrep.$large.wall_median")
target "Search to the end, no match, on the pty / \`cat CALLERS > /dev/null\` ($large)" \
  "$(calc "$search" 3) s / $(calc "$cat_time" 3) s" "$(calc "$search / $cat_time" 2)" "<=" 2
target "Search to the end, no match, on the pty / \`grep -c -F\` ($large)" \
  "$(calc "$search" 3) s / $(calc "$grep_time" 3) s" "$(calc "$search / $grep_time" 2)" "<" 0.8
target "Search on the pty / \`tac \| grep -F\` ($large)" \
  "$(calc "$search" 3) s / $(calc "$tacgrep" 3) s" "$(calc "$search / $tacgrep" 2)" "<" 1
declare -A shape_what=([crlf]="every record ending in CR LF" [nul]="records of NUL bytes"
  [formfeed]="a form feed and a bell in every record" [random]="records of random bytes")
declare -A shape_limit=([crlf]=2 [nul]=2 [formfeed]=2 [random]=5)
for shape in "${shapes[@]}"; do
  shaped=$(get "search_$shape.$large.wall_median")
  target "Search, ${shape_what[$shape]} / the plain log ($large)" \
    "$(calc "$shaped" 3) s / $(calc "$search" 3) s" "$(calc "$shaped / $search" 2)" "<=" \
    "${shape_limit[$shape]}"
done
if ((huge)); then
  search_huge=$(get search.100m.wall_median)
  target "Search, 100 million records / 10 million" \
    "$(calc "$search_huge" 3) s / $(calc "$search" 3) s" "$(calc "$search_huge / $search" 2)" \
    "<=" 11
  # The page cache's own cost for the two sizes, beside it: what the search's ratio stands on.
  cat_huge=$(get cat.100m.wall_median)
  targets+=("| \`cat CALLERS > /dev/null\`, 100 million records / 10 million (the floor) | $(calc "$cat_huge" 3) s / $(calc "$cat_time" 3) s | $(calc "$cat_huge / $cat_time" 2) | | for reference |")
  console_rows+=("$(printf '%-7s %-14s %-11s  %s' "" "$(calc "$cat_huge / $cat_time" 2)" "" "cat CALLERS > /dev/null, 100 million records / 10 million (the floor)")")
fi
find_time=$(get "find.$large.wall_median")
target "\`--find\`, no match / \`cat CALLERS > /dev/null\` ($large)" \
  "$(calc "$find_time" 3) s / $(calc "$cat_time" 3) s" "$(calc "$find_time / $cat_time" 2)" "<=" 2
target "\`--find\`, no match / \`grep -c -F\` ($large)" \
  "$(calc "$find_time" 3) s / $(calc "$grep_time" 3) s" "$(calc "$find_time / $grep_time" 2)" "<=" 1
findhits_time=$(get "findhits.$large.wall_median")
tacgrephits_time=$(get "tacgrephits.$large.wall_median")
target "\`--find\`, 1 record in 100 matching, output to /dev/null / \`cat CALLERS > /dev/null\` ($large)" \
  "$(calc "$findhits_time" 3) s / $(calc "$cat_time" 3) s" \
  "$(calc "$findhits_time / $cat_time" 2)" "<=" 3
target "\`--find\`, 1 record in 100 matching / \`tac \| grep -F\` the same, output to /dev/null ($large)" \
  "$(calc "$findhits_time" 3) s / $(calc "$tacgrephits_time" 3) s" \
  "$(calc "$findhits_time / $tacgrephits_time" 2)" "<=" 1
cat_answers_time=$(get "cat_answers.$large.wall_median")
for name in caller days session sessionhits; do
  answer_time=$(get "$name.$large.wall_median")
  limit=2
  case $name in
    caller) what="\`--caller\`, one caller's sessions" ;;
    days) what="\`--since\` and \`--until\`, one day's sessions" ;;
    session) what="\`--session --find\`, the sessions of one file's transfers" ;;
    # As much written as --find's row of 1 in 100 matching, a thirteenth of the log: its limit.
    sessionhits) what="\`--session --find\`, 1 record in 100 matching" limit=3 ;;
  esac
  target "$what, output to /dev/null / \`cat CALLERS > /dev/null\` ($large)" \
    "$(calc "$answer_time" 3) s / $(calc "$cat_answers_time" 3) s" \
    "$(calc "$answer_time / $cat_answers_time" 2)" "<=" "$limit"
done
find_rss=$(get "find.$large.rss_kib")
answers_rss=$(printf '%s\n' "$(get "caller.$large.rss_kib")" "$(get "days.$large.rss_kib")" \
  "$(get "session.$large.rss_kib")" "$(get "sessionhits.$large.rss_kib")" | sort -g | tail -1)
target "Peak RSS of \`--caller\`, \`--since\`/\`--until\` and \`--session\` (the largest) against \`--find\` ($large)" \
  "$answers_rss KiB and $find_rss KiB" "$(calc "$answers_rss - $find_rss" 0) KiB" "<=" "256 KiB"
archive_find_time=$(get archive_find.wall_median)
archive_cat_time=$(get archive_cat.wall_median)
archive_grep_time=$(get archive_grep.wall_median)
target "\`--find\`, no match, over $archive_logs logs of 1000 records / \`cat\` of them all" \
  "$(calc "$archive_find_time" 3) s / $(calc "$archive_cat_time" 3) s" \
  "$(calc "$archive_find_time / $archive_cat_time" 2)" "<=" 2
target "\`--find\`, no match, over $archive_logs logs / \`grep -F -c\` over them" \
  "$(calc "$archive_find_time" 3) s / $(calc "$archive_grep_time" 3) s" \
  "$(calc "$archive_find_time / $archive_grep_time" 2)" "<" 1
pipe_find_time=$(get pipe_find.wall_median)
pipe_wc_time=$(get pipe_wc.wall_median)
target "\`cat CALLERS \| quarrymark --find TEXT -\` / \`cat CALLERS \| wc -c\` ($large)" \
  "$(calc "$pipe_find_time" 3) s / $(calc "$pipe_wc_time" 3) s" \
  "$(calc "$pipe_find_time / $pipe_wc_time" 2)" "<=" 1.5
answer_follow_time=$(get answer_follow.wall_median)
target "\`--follow\`: a record appended to its answer written, median of $follow_appends" \
  "$(calc "$answer_follow_time * 1000" 1) ms (max $(calc "$(get answer_follow.wall_max) * 1000" 1) ms)" \
  "$(calc "$answer_follow_time * 1000" 1) ms" "<=" "100 ms"
target "CPU of \`--follow\` on a log that does not change, $idle_seconds s" \
  "$(get answer_follow.idle1_cpu) s" "$(get answer_follow.idle1_cpu) s" "<=" "0 s"
tmux_size=${tmux_sizes[-1]}
tmux_search_time=$(get "tmux_search.$tmux_size.wall_median")
tmux_tac_time=$(get "tmux_tac.$tmux_size.wall_median")
target "\`fold \| tac\` in tmux / search in tmux ($tmux_size)" \
  "$(calc "$tmux_tac_time" 3) s / $(calc "$tmux_search_time" 3) s" \
  "$(calc "$tmux_tac_time / $tmux_search_time" 1)" ">=" 20
search_bytes=$(get "search.$large.bytes")
target "Bytes written to the terminal by the search / log size ($large)" \
  "$search_bytes / $size_bytes" "$(calc "100 * $search_bytes / $size_bytes" 4)%" "<=" "1%"
rss_small=$(get "search.$small.rss_kib")
rss_top=$large
((huge)) && rss_top=100m
rss_top_kib=$(get "search.$rss_top.rss_kib")
target "Peak RSS of the search, $small and $rss_top records" "$rss_small KiB and $rss_top_kib KiB" \
  "$(calc "($rss_top_kib > $rss_small ? $rss_top_kib - $rss_small : $rss_small - $rss_top_kib)" 0) KiB" \
  "<=" "256 KiB"
target "Peak RSS of the search ($rss_top)" "$rss_top_kib KiB" "$rss_top_kib KiB" "<" "4096 KiB"
idle_limit=$(calc "0.05 * $idle_seconds / 10" 3)
for state in menu search browse view follow; do
  used=$(get "idle.$state.idle1_cpu")
  what="CPU while waiting $idle_seconds s for a key: $state"
  [[ $state == view ]] && what="CPU while waiting $idle_seconds s for a key: the viewer"
  [[ $state == follow ]] && what="CPU of the viewer following a log that does not change, $idle_seconds s"
  target "$what" "$(calc "$used" 6) s" "$(calc "$used" 6) s" "<" "$idle_limit s"
done
for size in "${view_sizes[@]}"; do
  view_start=$(get "view_quit.$size.wall_median")
  view_keys_time=$(get "view_keys.$size.wall_median")
  target "Viewer, time per key, $browse_keys keys typed ahead ($size)" \
    "($(calc "$view_keys_time" 3) s - $(calc "$view_start" 4) s) / $browse_keys" \
    "$(calc "1000 * ($view_keys_time - $view_start) / $browse_keys" 4) ms" "<" "1 ms"
  for jump in g d; do
    jump_time=$(get "view_$jump.$size.wall_median")
    target "Viewer, time per \`$jump\` jump, $view_jumps typed ahead ($size)" \
      "($(calc "$jump_time" 3) s - $(calc "$view_start" 4) s) / $view_jumps" \
      "$(calc "1000 * ($jump_time - $view_start) / $view_jumps" 4) ms" "<" "1 ms"
  done
done
view_search_time=$(get "view_search.$large.wall_median")
target "Viewer, search to the end, no match / \`cat CALLERS > /dev/null\` ($large)" \
  "$(calc "$view_search_time" 3) s / $(calc "$cat_time" 3) s" \
  "$(calc "$view_search_time / $cat_time" 2)" "<=" 2
view_rss_small=$(get "view_search.$small.rss_kib")
view_rss_top=${view_sizes[-1]}
view_rss_top_kib=$(get "view_search.$view_rss_top.rss_kib")
target "Peak RSS of the viewer's search, $small and $view_rss_top records" \
  "$view_rss_small KiB and $view_rss_top_kib KiB" \
  "$(calc "($view_rss_top_kib > $view_rss_small ? $view_rss_top_kib - $view_rss_small : $view_rss_small - $view_rss_top_kib)" 0) KiB" \
  "<=" "256 KiB"
target "Peak RSS of the viewer's search ($view_rss_top)" "$view_rss_top_kib KiB" \
  "$view_rss_top_kib KiB" "<" "4096 KiB"
first_bytes=$(get view_first.bytes)
for key in down pgdn; do
  key_bytes=$(calc "$(get "view_$key.bytes") - $first_bytes" 0)
  if [[ $key == down ]]; then
    target "Viewer, bytes written for Down (two rows' highlight, the status row) / the first screen ($small)" \
      "$key_bytes / $first_bytes" "$(calc "$key_bytes / $first_bytes" 3)" "<=" 0.25
  else
    target "Viewer, bytes written for PgDn (a new page) / the first screen ($small)" \
      "$key_bytes / $first_bytes" "$(calc "$key_bytes / $first_bytes" 3)" "<=" 1
  fi
done
follow_time=$(get follow.wall_median)
target "Viewer following a log in tmux: a record appended to on the screen, median of $follow_appends" \
  "$(calc "$follow_time * 1000" 1) ms (max $(calc "$(get follow.wall_max) * 1000" 1) ms)" \
  "$(calc "$follow_time * 1000" 1) ms" "<" "100 ms"
start_time=$(get start_quit.wall_median)
for size in "${sizes[@]}"; do
  browse=$(get "browse.$size.wall_median")
  per_key=$(calc "1000 * ($browse - $start_time) / $browse_keys" 4)
  target "Browser, time per key, $browse_keys keys typed ahead ($size)" \
    "($(calc "$browse" 3) s - $(calc "$start_time" 4) s) / $browse_keys" "$per_key ms" "<" "1 ms"
done
less_time=$(get less_quit.wall_median)
target "Start and quit (\`3\` typed ahead) / \`less\` opening a small file and quitting" \
  "$(calc "$start_time * 1000" 2) ms / $(calc "$less_time * 1000" 2) ms" \
  "$(calc "$start_time / $less_time" 2)" "<=" 1
title_time=$(get start_title.wall_median)
target "Start, title screen shown, then \`3\` / \`less\` the same" \
  "$(calc "$title_time * 1000" 2) ms / $(calc "$less_time * 1000" 2) ms" \
  "$(calc "$title_time / $less_time" 2)" "<=" 1

figures=()
figure() {  # figure NAME WHAT
  local name=$1
  [[ -n ${R[$name.wall_median]:-} ]] || return 0
  local rss=${R[$name.rss_kib]:-} bytes=${R[$name.bytes]:-} cpu=${R[$name.cpu_median]:-}
  figures+=("| $2 | $(calc "${R[$name.wall_median]}" 4) | $(calc "${R[$name.wall_min]}" 4)-$(calc "${R[$name.wall_max]}" 4) | ${cpu:+$(calc "$cpu" 4)} | ${rss:-} | ${bytes:-} |")
}
figure start_quit "quarrymark: start and quit, \`3\` typed ahead"
figure start_title "quarrymark: start, title screen shown, \`3\`"
figure less_quit "\`less\` small file, quit (\`q\`)"
for size in "${sizes[@]}"; do
  n=${records[$size]}
  figure "search.$size" "quarrymark search, no match, $n records"
  if [[ $size == "$large" ]]; then
    for shape in "${shapes[@]}"; do
      figure "search_$shape.$size" "quarrymark search, no match, $n records, ${shape_what[$shape]}"
    done
  fi
  figure "cat.$size" "\`cat CALLERS > /dev/null\`, $n"
  figure "grep.$size" "\`grep -c -F\` absent needle on folded copy, $n"
  figure "tacgrep.$size" "\`tac COPY \| grep -F\`, $n"
  figure "tacprint.$size" "\`fold -w 64 CALLERS \| tac\` to the pty, $n"
  figure "find.$size" "quarrymark \`--find\`, no match, $n"
  figure "findhits.$size" "quarrymark \`--find\`, 1 in 100 matching, to /dev/null, $n"
  figure "tacgrephits.$size" "\`tac COPY \| grep -F\`, 1 in 100 matching, to /dev/null, $n"
  figure "browse.$size" "quarrymark browser, $browse_keys keys, $n"
done
((huge)) && figure search.100m "quarrymark search, no match, ${records[100m]} records"
((huge)) && figure cat.100m "\`cat CALLERS > /dev/null\`, ${records[100m]}"
for size in "${tmux_sizes[@]}"; do
  n=${records[$size]}
  figure "tmux_search.$size" "tmux: search, Enter to final screen, $n"
  figure "tmux_tac.$size" "tmux: \`fold \| tac\`, Enter to last line, $n"
done
for size in "${view_sizes[@]}"; do
  n=${records[$size]}
  figure "view_quit.$size" "quarrymark \`--view\`: start and quit, \`q\` typed ahead, $n"
  figure "view_keys.$size" "quarrymark \`--view\`, $browse_keys keys, $n"
  figure "view_g.$size" "quarrymark \`--view\`, $view_jumps \`g\` jumps, $n"
  figure "view_d.$size" "quarrymark \`--view\`, $view_jumps \`d\` jumps, $n"
  figure "view_search.$size" "quarrymark \`--view\`, search to the end, no match, $n"
done
figure view_first "quarrymark \`--view\`: the first screen, $small"
figure view_down "quarrymark \`--view\`: the first screen and Down, $small"
figure view_pgdn "quarrymark \`--view\`: the first screen and PgDn, $small"
figure follow "tmux: the viewer following, append to screen, $small"
figure "cat_answers.$large" "\`cat CALLERS > /dev/null\` beside the answers about sessions, ${records[$large]}"
figure "caller.$large" "quarrymark \`--caller '$answer_caller'\`, to /dev/null, ${records[$large]}"
figure "days.$large" "quarrymark \`--since $answer_day --until $answer_day\`, to /dev/null, ${records[$large]}"
figure "session.$large" "quarrymark \`--session --find $answer_file\`, to /dev/null, ${records[$large]}"
figure "sessionhits.$large" "quarrymark \`--session --find\`, 1 in 100 matching, to /dev/null, ${records[$large]}"
figure archive_find "quarrymark \`--find\`, no match, $archive_logs logs of 1000 records"
figure archive_cat "\`cat\` of $archive_logs logs of 1000 records"
figure archive_grep "\`grep -F -c\`, absent needle, $archive_logs logs of 1000 records"
figure pipe_find "\`cat CALLERS \| quarrymark --find TEXT -\`, no match, ${records[$large]}"
figure pipe_wc "\`cat CALLERS \| wc -c\`, ${records[$large]}"
figure answer_follow "quarrymark \`--follow\`: append to answer written, $small"
for state in menu search browse view follow; do
  figures+=("| CPU while waiting $idle_seconds s: $state | | | $(calc "$(get "idle.$state.idle1_cpu")" 6) | | |")
done

command_line=bench/run.sh
((quick)) && command_line="bench/run.sh --quick"
((huge)) && command_line="$command_line --huge"
cpu_model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
{
  echo "Command: \`$command_line\`  "
  echo "Date: $(date -u '+%Y-%m-%d %H:%M UTC')  "
  echo "Machine: $(nproc) cores (\`nproc\`), ${cpu_model:-unknown CPU}, $(uname -sr)  "
  echo "Load average (1, 5, 15 min): $load_at_start at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end  "
  echo "Log: generated by \`make_callers --seed $seed\`; $large = $size_bytes bytes; needle \`$needle\` absent;"
  echo "the other shapes by \`make_callers --shape crlf|nul|formfeed|random\` at $large"
  echo
  echo "| Target | Measured | Ratio | Limit | |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${targets[@]}"
  echo
  echo "All figures (wall seconds: median of the runs, then min-max; CPU = user + system, median):"
  echo
  echo "| Run | Wall s | Spread s | CPU s | Peak RSS KiB | Bytes to terminal |"
  echo "|---|---|---|---|---|---|"
  printf '%s\n' "${figures[@]}"
  if ((${#model_lines[@]})); then
    echo
    echo "Screen model (\`screen_model_bench\`, one record line = number, tab, 64 bytes, new line;"
    echo "the argument is the highest record number):"
    echo
    echo "| Benchmark | CPU per line | Lines per second |"
    echo "|---|---|---|"
    printf '%s\n' "${model_lines[@]}"
  fi
} >"$work/report.md"
mkdir -p "$(dirname "$out")"
cp "$work/report.md" "$out"

echo
printf '%-7s %-14s %-11s  %s\n' verdict ratio limit target
printf '%s\n' "${console_rows[@]}"
echo
echo "Markdown report: $out"

if ((${#failures[@]})); then
  printf 'FAILED: %s\n' "${failures[@]}" >&2
  exit 1
fi
if ((missed)); then
  echo "$missed target(s) missed"
  ((strict)) && exit 1
fi
exit 0
