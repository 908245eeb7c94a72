#!/usr/bin/env bash
# Checks ./dev's hold on a build folder and its Wine prefix, on the build RAVO_ARCH picks (.ci/run runs
# it after that build's tests, while no other command uses the folder). Sections named as arguments
# (tests run hand beside kill server_gone ends prefix desktop) run alone, in the order given:
#  1. a second `./dev test` on the folder says which command holds it and waits; both runs pass whole;
#  2. `./dev run` holds the folder while its program is open and frees it when the program is ended;
#  3. a second `./dev run FILE` (a relative name, another folder) hands its file to the open program and
#     ends at once, leaving that program open; a command beside the open program waits for it, and so
#     does a run whose build would change ravo.exe; the program, closed, saved both files in its session;
#     (beside) a run without display hands its file to a program open on a 1024x768 screen, whatever
#     its own Xvfb's size, and names the display that desktop is on; beside that program stopped, such
#     a run says in the shell which file was not opened and why, and fails, leaving nothing running,
#     and a run on a display given (640x480) shows its box on that display's screen;
#  4. `kill -9` of the process the lock names leaves the folder held while its command runs: a second
#     command waits until the first one ended, and its programs are not ended by the first one's end;
#     (server_gone) a run whose Wine server is ended under its program says so and fails, 10 runs of 10,
#     leaving nothing behind, and so does a run whose display (its own Xvfb) ends under it;
#     (ends) the command's end ends its own Xvfb and keeper, never a process that took one's number
#     after it ended (one of the check's own, even one whose command line names the keeper);
#  5. a prefix whose set-up was cut short (no marker) is made again from scratch by the next command,
#     its profile's user folders folders of its own;
#  6. a prefix made before, whose user folders are links out of it, is mended by the next command (what
#     the links pointed to untouched), and setup_tests' check of the folders passes on it;
#  7. the desktop comes up before the command's first program: a test of the real program passes while
#     the command's first explorer is held still from its start longer than Wine waits for it, and while
#     a desktop made without its explorer is made again with the server; a command whose explorer is
#     held past the desktop's limit fails at its set-up, naming the desktop. A hook in the command's
#     processes (explorer_hold.c) holds each of the command's own explorers as it starts, whatever the
#     machine's load, and each row checks that it did. The rows run on the prefix as it is and on one
#     removed (made again by the command's set-up, whose explorers are not the command's), and both
#     ways on a copy of ./dev without the desktop's keeper, where each row must fail by its fault.
# The prefix is made anew several times on the way (some minutes).
set -euo pipefail
cd "$(dirname "$0")/../.."
case "${RAVO_ARCH:-}" in
  32) build=${RAVO_BUILD_DIR:-$PWD/build} wineserver=wineserver ;;
  64) build=${RAVO_BUILD_DIR:-$PWD/build64} wineserver=/usr/lib/wine/wineserver64 ;;
  *) echo "check_dev: set RAVO_ARCH to 32 or 64" >&2; exit 2 ;;
esac
logs=$(mktemp -d)
sounds=$(mktemp -d)
hooks=$(mktemp -d)
started=()

# Every command is started in a process group of its own, ended with it when the check stops early.
start() {
  local name=$1
  shift
  setsid "$@" >"$logs/$name" 2>&1 &
  started+=($!)
  last=$!
}
stop_all() {
  local pid
  for pid in "${started[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  rm -rf "$logs" "$sounds" "$hooks"
}
trap stop_all EXIT

broken() {
  echo "check_dev: $*" >&2
  local f
  for f in "$logs"/*; do
    echo "---- $(basename "$f")" >&2
    tail -n 30 "$f" >&2
  done
  exit 1
}
# wait_for SECONDS WHAT COMMAND...: until the command succeeds.
wait_for() {
  local seconds=$1 what=$2 i
  shift 2
  for ((i = 0; i < seconds * 5; ++i)); do
    "$@" 2>/dev/null && return 0
    sleep 0.2
  done
  broken "$what did not happen within $seconds s"
}
said() { grep -qF -- "$2" "$logs/$1"; }
# A process that has not ended (an orphan's end may be left unreaped).
runs() { case $(ps -o stat= -p "$1" 2>/dev/null) in ""|Z*) return 1 ;; esac; }
ended() { ! runs "$1"; }
ends_well() { wait "$2" || broken "$1 ended with status $?"; }

prefix=$build/wineprefix
user=$(id -un)
data=$prefix/drive_c/users/$user/AppData/Roaming/Ravo
mkdir "$sounds/first" "$sounds/other"
sox -n -r 8000 -c 1 -b 16 "$sounds/first/one.wav" synth 0.5 sine 440
sox -n -r 8000 -c 1 -b 16 "$sounds/other/two.wav" synth 0.5 sine 660
sox -n -r 8000 -c 1 -b 16 "$sounds/other/three.wav" synth 0.5 sine 880
# A command for the open program, put in place as a second start of it puts its own.
hand() { printf '%s' "$1" >"$data/command.new" && mv -f "$data/command.new" "$data/command"; }
gone() { [ ! -e "$1" ]; }
# Once the program holds its lock and takes commands (a second start's files, from then on).
taking_commands() {
  wait_for 600 "$1's start" test -e "$data/running"
  # Past the start's own clearing of a command left over.
  sleep 1
  hand -nop
  wait_for 60 "$1's first look for a command" gone "$data/command"
}
# The Windows name of a file of this machine.
windows_name() { local name=${1//\//\\}; echo "Z:$name"; }

section_tests() {
  echo "check_dev: two ./dev test on $build"
  start first ./dev test -R core_tests
  first=$last
  wait_for 600 "the first command's hold" test -e "$build/dev.holders/$first"
  start second ./dev test -R core_tests
  second=$last
  wait_for 60 "the second command's notice" said second "is in use by \"./dev test -R core_tests\" (pid $first,"
  ends_well "the first ./dev test" "$first"
  ends_well "the second ./dev test" "$second"
  for run in first second; do
    grep -qE "core_tests \.+ +Passed" "$logs/$run" && said $run "100% tests passed" || broken "the $run run did not pass whole"
  done
}

section_run() {
  echo "check_dev: ./dev run holds $build while its program is open"
  start run env -u DISPLAY ./dev run
  runner=$last
  wait_for 600 "the program's start" said run "running on Xvfb"
  sleep 5
  start beside ./dev test -R layer_check
  beside=$last
  wait_for 60 "the notice of the command beside the run" said beside "is in use by \"./dev run\" (pid $runner,"
  sleep 5
  kill -0 "$beside" 2>/dev/null || broken "the command beside the run did not wait for it"
  kill -TERM -- "-$runner"
  wait "$runner" || true
  ends_well "the command beside the run" "$beside"
  said beside "is free, going on" || broken "the command beside the run did not go on"
}

section_hand() {
  echo "check_dev: a second ./dev run hands its file to the open program"
  rm -f "$data/running"
  start opened env -u DISPLAY ./dev run "$sounds/first/one.wav"
  opener=$last
  taking_commands "the first run's program"
  pgrep -s "$opener" -a -f 'ravo\.exe' | grep -qF -- " $(windows_name "$sounds/first/one.wav")" ||
    broken "the first run's program was not given the Windows name of its file"
  start second env -u DISPLAY -C "$sounds/other" "$PWD/dev" run two.wav
  handing=$last
  wait_for 60 "the second ./dev run's end" ended "$handing"
  ends_well "the second ./dev run" "$handing"
  ! said second "waiting" || broken "the second ./dev run waited"
  runs "$opener" && pgrep -s "$opener" -f 'ravo\.exe' >/dev/null || broken "the first run's program did not stay open"

  start waiting ./dev test -R core_tests
  waiter=$last
  wait_for 60 "the notice of the command beside the open program" \
    said waiting "is in use by \"./dev run $sounds/first/one.wav\" (pid $opener,"
  # A run whose build would link ravo.exe anew.
  touch -d @1 "$build/ravo.exe"
  start relink env -u DISPLAY ./dev run
  relink=$last
  wait_for 60 "the notice of the run whose build would change ravo.exe" said relink \
    "ravo.exe is to be built, which would change it under the program started by \"./dev run $sounds/first/one.wav\" (pid $opener,"
  sleep 5
  [ "$(stat -c %Y "$build/ravo.exe")" = 1 ] || broken "ravo.exe was built anew under the open program"
  runs "$waiter" && ! grep -qE "Start +[0-9]+: core_tests" "$logs/waiting" || broken "the command beside the open program did not wait for it"
  runs "$relink" || broken "the run whose build would change ravo.exe did not wait"
  hand -stop
  ends_well "the first ./dev run" "$opener"
  rm -f "$data/running"
  for name in "$sounds/first/one.wav" "$sounds/other/two.wav"; do
    grep -qaF -- "$(windows_name "$name")" "$data/ravo_layout.ini" ||
      broken "the session the program saved does not name $(windows_name "$name")"
  done
  # The command and the run that waited go on, one after the other.
  taking_commands "the program of the run that waited"
  hand -stop
  ends_well "the run that waited for the folder" "$relink"
  said relink "is free, going on" || broken "the run that waited did not go on"
  [ "$(stat -c %Y "$build/ravo.exe")" != 1 ] || broken "ravo.exe was not built anew"
  ends_well "the command beside the open program" "$waiter"
  grep -qE "core_tests \.+ +Passed" "$logs/waiting" && said waiting "100% tests passed" || broken "the command beside the open program did not pass whole"
}

section_kill() {
  echo "check_dev: kill -9 of the process the lock names leaves $build held while its command runs"
  start orphaned env -u DISPLAY ./dev run
  holder=$last
  wait_for 600 "the program's start" said orphaned "running on Xvfb"
  sleep 5
  [ -e "$build/dev.holders/$holder" ] || broken "the folder's holders do not name the run's process $holder"
  command=$(pgrep -P "$holder") || broken "the run's command process was not found"
  kill -9 "$holder"
  wait "$holder" 2>/dev/null || true
  start after ./dev test -R core_tests
  after=$last
  # Before the first command ends, the second one must not have started its tests.
  went_on=
  for ((i = 0; i < 150; ++i)); do
    if grep -qE "Start +[0-9]+: core_tests" "$logs/after"; then went_on=yes; sleep 2; break; fi
    sleep 0.2
  done
  runs "$command" || broken "the run's command ended when its holder was killed"
  # The first command's end (its program is closed): its clean-up ends the Wine server only while it holds the folder.
  kill -TERM -- "-$holder"
  while runs "$command"; do
    if said after "is free, going on" && runs "$command"; then went_on=yes; fi
    sleep 0.1
  done
  rc=0
  wait "$after" || rc=$?
  [ -z "$went_on" ] || broken "the second command went on while the first one still ran (it ended with status $rc)"
  [ "$rc" = 0 ] || broken "the second command ended with status $rc"
  grep -qE "core_tests \.+ +Passed" "$logs/after" && said after "100% tests passed" || broken "the second command did not pass whole"
  said after "whose process has ended while its command runs on" || broken "the second command's notice did not say that the holder ended"
}

section_prefix() {
  echo "check_dev: a prefix set-up cut short is made again"
  rm -f "$prefix/.ready" "$prefix.log"
  start cut ./dev test -R layer_check
  cut=$last
  wait_for 600 "the prefix's new set-up" said cut "making it again"
  # Cut while wineboot makes the prefix (its log is there until the set-up ends, seconds later).
  wait_for 600 "the prefix's wineboot" test -e "$prefix.log"
  kill -TERM -- "-$cut"
  wait "$cut" || true
  [ ! -e "$prefix/.ready" ] || broken "a set-up cut short left the prefix marked ready"
  mkdir -p "$prefix"
  touch "$prefix/left_over"
  start again ./dev test -R layer_check
  ends_well "the command after the cut" "$last"
  said again "lacks the mark of a finished set-up; making it again" || broken "the prefix cut short was not made again"
  [ -e "$prefix/.ready" ] || broken "the prefix made again is not marked ready"
  [ ! -e "$prefix/left_over" ] || broken "the prefix was not made from scratch"
  user_folders=(Desktop Documents Downloads Music Pictures Videos)
  profiles=()
  for profile in "$prefix"/drive_c/users/*/; do
    [ "$(basename "$profile")" = Public ] || profiles+=("$profile")
  done
  [ ${#profiles[@]} -gt 0 ] || broken "the prefix made again has no user profile"
  folders_inside() {
    local profile folder
    for profile in "${profiles[@]}"; do
      for folder in "${user_folders[@]}"; do
        [ -d "$profile$folder" ] && [ ! -L "$profile$folder" ] || broken "$1: $profile$folder is not a folder of the prefix"
      done
    done
  }
  folders_inside "the prefix made again"

  echo "check_dev: the user folders of a prefix made before, links out of it, are mended"
  outside=$(mktemp -d)
  touch "$outside/kept"
  for profile in "${profiles[@]}"; do
    for folder in "${user_folders[@]}"; do
      rm -rf -- "$profile$folder"
      ln -s "$outside" "$profile$folder"
    done
  done
  start mended env GTEST_FILTER='UserFolders.*' ./dev test -R setup_tests
  ends_well "the command on the prefix made before" "$last"
  grep -qE "setup_tests \.+ +Passed" "$logs/mended" || broken "setup_tests' folder check did not pass on the mended prefix"
  folders_inside "the mended prefix"
  [ "$(ls -A "$outside")" = kept ] || broken "the mending changed what the links pointed to"
  rm -rf "$outside"
}

# The hook that holds a command's desktop explorers from their start (explorer_hold.c), built for the
# Wine processes of the build's architecture where ld.so's $LIB finds it; for the other one too where
# this compiler can (a command runs programs of both).
build_hook() {
  local arch lib flag
  for arch in 64 32; do
    case $arch in 64) lib=x86_64-linux-gnu flag=-m64 ;; 32) lib=i386-linux-gnu flag=-m32 ;; esac
    mkdir -p "$hooks/lib/$lib"
    gcc "$flag" -shared -fPIC -O2 -o "$hooks/lib/$lib/explorer_hold.so" tests/harness/explorer_hold.c -ldl \
      >"$hooks/gcc.$arch" 2>&1 && continue
    [ "$arch" != "$RAVO_ARCH" ] || broken "the explorers' hook could not be built for $arch-bit Wine: $(cat "$hooks/gcc.$arch")"
  done
}
# The process that took ticket N of the folder given (the hook renamed it N.PID).
ticketed() {
  local f
  for f in "$1/$2".*; do
    [ -e "$f" ] && { echo "${f##*.}"; return 0; }
  done
  return 1
}

# name, what is done to the command's explorers in turn, each held by the hook as it starts (kill: ended;
# a number: held still so many seconds), RAVO_DESKTOP_WAIT_MS (- for none), whether the command's test
# passes, its words. Wine itself waits 10 s for a desktop's explorer. In the third row the first
# explorer ends as it starts, and the next one (Wine's own) is late, which leaves a desktop without
# explorer, made again with the server.
desktop_cases=(
  "explorer_held_12_s 12 - passes is up: its explorer is process"
  "explorer_held_past_the_limit 40 15000 fails did not come within 15000 ms: explorer.exe /desktop was not ready"
  "explorer_ended_then_late kill,12 - passes the desktop was made without explorer, so it has no display (no window can be made on it); making the Wine server and the desktop again"
)

# The prefix removed, its server ended first: the next command makes it again.
remove_prefix() {
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  WINEPREFIX=$prefix timeout 60 "$wineserver" -w 2>/dev/null || true
  rm -rf "$prefix"
}

# A copy of ./dev whose start_desktop does nothing: the desktop's keeper left out.
dev_without_keeper() {
  local copy=$hooks/dev_without_keeper
  ROOT_LINE="ROOT=$(printf '%q' "$PWD")" awk '/^ROOT=/ { print ENVIRON["ROOT_LINE"]; next } { print }
    /^start_desktop\(\) \{$/ { print "  return 0" }' dev >"$copy"
  grep -qx '  return 0' "$copy" || broken "no start_desktop to leave out in ./dev"
  chmod +x "$copy"
  echo "$copy"
}

# desktop_row DEV NAME ACTIONS LIMIT VERDICT WORDS: a row's command run by DEV, its explorers treated as
# ACTIONS says, and judged: false, with row_fault saying why and row_kind what failed, by the row's fault
# first (the test's verdict), then its explorers (each held), then its words.
desktop_row() {
  local dev=$1 name=$2 actions=$3 limit=$4 verdict=$5 words=$6 tickets=$hooks/$2 n action command explorer until held settings
  row_fault= row_kind= row_status=
  mkdir "$tickets"
  n=0
  for action in ${actions//,/ }; do n=$((n + 1)); touch "$tickets/$n"; done
  settings=(GTEST_FILTER=RealProgram.FirstStartShowsOneMainWindowWithTheWelcomeTab
            "LD_PRELOAD=$hooks/\$LIB/explorer_hold.so" "RAVO_EXPLORER_TICKETS=$tickets")
  [ "$limit" = - ] || settings+=("RAVO_DESKTOP_WAIT_MS=$limit")
  start "$name" env "${settings[@]}" "$dev" test -R shell_tests
  command=$last
  n=0
  for action in ${actions//,/ }; do
    n=$((n + 1))
    # A command that ended before its explorer N came is judged below.
    until=$((SECONDS + 600))
    explorer=
    until explorer=$(ticketed "$tickets" "$n"); do
      runs "$command" || break
      [ "$SECONDS" -lt "$until" ] || broken "$name: explorer $n of $prefix did not come"
      sleep 0.05
    done
    [ -n "$explorer" ] || break
    if [ "$action" = kill ]; then kill -KILL "$explorer"; continue; fi
    held=$(($(date +%s%3N) + action * 1000))
    while [ "$(date +%s%3N)" -lt "$held" ] && runs "$command"; do
      # Said while the explorer still runs, held: a desktop up without it.
      ! { said "$name" "is up: " && runs "$explorer"; } || broken "$name: the desktop was up while its explorer was held"
      sleep 0.1
    done
    kill -CONT "$explorer" 2>/dev/null || true
  done
  row_status=0
  wait "$command" || row_status=$?
  row_kind=fault
  if [ "$verdict" = passes ]; then
    [ "$row_status" = 0 ] && said "$name" "test run passed: 1 test ran and passed" ||
      { row_fault="the test did not pass (status $row_status)"; return 1; }
  else
    ! grep -qE "Start +[0-9]+: shell_tests" "$logs/$name" ||
      { row_fault="a test program started on a desktop that did not come"; return 1; }
    [ "$row_status" != 0 ] || { row_fault="the command passed"; return 1; }
  fi
  row_kind=held
  n=0
  for action in ${actions//,/ }; do
    n=$((n + 1))
    ticketed "$tickets" "$n" >/dev/null || { row_fault="its explorer $n was never held"; return 1; }
  done
  row_kind=words
  said "$name" "$words" || { row_fault="the command did not say \"$words\""; return 1; }
  row_kind=
}

# desktop_rows DEV WAY PREFIX: every row run by DEV (./dev, or the copy without the keeper: WAY
# "without_keeper") on the prefix as it is, or removed before each row (PREFIX "removed").
desktop_rows() {
  local dev=$1 way=$2 prefix_state=$3 row name actions limit verdict words
  for row in "${desktop_cases[@]}"; do
    read -r name actions limit verdict words <<<"$row"
    name=$name.$way.${prefix_state}_prefix
    [ "$prefix_state" != removed ] || remove_prefix
    if desktop_row "$dev" "$name" "$actions" "$limit" "$verdict" "$words"; then
      [ "$way" = with_keeper ] || broken "$name: passed without the desktop's keeper"
      echo "check_dev: $name: as it should (status $row_status); $(grep -E '^dev: the desktop' "$logs/$name" | tail -n 1)"
    else
      [ "$way" = without_keeper ] || broken "$name: $row_fault"
      [ "$row_kind" = fault ] || broken "$name: without the desktop's keeper it failed by its $row_kind, not by its fault: $row_fault"
      echo "check_dev: $name: fails by its fault, as it should (status $row_status): $row_fault"
    fi
  done
}

section_desktop() {
  echo "check_dev: the desktop comes up before the first program"
  build_hook
  local without
  without=$(dev_without_keeper)
  desktop_rows ./dev with_keeper as_it_is
  desktop_rows ./dev with_keeper removed
  desktop_rows "$without" without_keeper removed
  desktop_rows "$without" without_keeper as_it_is
}

# An Xvfb of the check's own with a screen of the size given: its display in `display`, its process in
# `xvfb`.
small_display() {
  local file=$sounds/display.$1
  setsid Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$file" >/dev/null 2>&1 &
  xvfb=$!
  started+=($!)
  wait_for 30 "the $1 Xvfb's start" test -s "$file"
  display=:$(tr -d '[:space:]' <"$file")
}

section_beside() {
  echo "check_dev: a run without display hands its file to a program open on a screen of another size"
  local display xvfb xvfbs=() shown opener program runner rc box place x y w h
  small_display 1024x768
  xvfbs+=("$xvfb")
  rm -f "$data/running"
  start small env DISPLAY="$display" ./dev run "$sounds/first/one.wav"
  opener=$last
  taking_commands "the program on the 1024x768 screen"
  start beside_small env -u DISPLAY -C "$sounds/other" "$PWD/dev" run three.wav
  wait_for 120 "the end of the run beside the program on the 1024x768 screen" ended "$last"
  ends_well "the run beside the program on the 1024x768 screen" "$last"
  titled() { xwininfo -display "$display" -root -tree | grep -qF -- ' - three.wav"'; }
  wait_for 60 "the open window's title naming three.wav" titled
  said beside_small "dev: the desktop of $prefix on $display is up: " ||
    broken "the run beside did not name the display its desktop is on ($display)"
  echo "check_dev: the window on the 1024x768 screen: $(xwininfo -display "$display" -root -tree | grep -oF -- '"Ravo - three.wav"' | head -n 1);" \
    "$(grep -E '^dev: the desktop' "$logs/beside_small")"

  echo "check_dev: a run beside a program that does not answer says so in the shell and ends"
  program=$(pgrep -s "$opener" -f 'ravo\.exe') || broken "the program on the 1024x768 screen was not found"
  kill -STOP "$program"
  start beside_stopped env -u DISPLAY -C "$sounds/other" "$PWD/dev" run two.wav
  runner=$last
  # The hand-over's 5 s, and the run's own start beside.
  wait_for 120 "the end of the run beside the stopped program" ended "$runner"
  rc=0
  wait "$runner" || rc=$?
  [ "$rc" != 0 ] || broken "the run beside the stopped program ended with status 0"
  said beside_stopped "did not answer within 5 seconds, so these files were not opened" &&
    said beside_stopped "$(windows_name "$sounds/other/two.wav")" ||
    broken "the run beside the stopped program did not say in the shell which file was not opened and why"
  nothing_left() { ! pgrep -s "$runner" >/dev/null; }
  wait_for 30 "the end of every process of the run beside the stopped program" nothing_left
  echo "check_dev: the run beside the stopped program ended with status $rc: $(grep -F 'did not answer' "$logs/beside_stopped")"

  echo "check_dev: on a display given, smaller than the desktop's screen, the box stands on that display's screen"
  local opened_on=$display
  small_display 640x480
  xvfbs+=("$xvfb")
  shown=$display
  display=$opened_on
  start beside_shown env -C "$sounds/other" DISPLAY="$shown" "$PWD/dev" run two.wav
  runner=$last
  error_box() { xwininfo -display "$shown" -root -tree | grep -E '^ +0x[0-9a-f]+ "Error": '; }
  box_shown() { error_box >/dev/null; }
  wait_for 120 "the box of the run on the 640x480 display" box_shown
  box=$(error_box | head -n 1)
  place=' ([0-9]+)x([0-9]+)[+-]-?[0-9]+[+-]-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$'
  [[ $box =~ $place ]] || broken "the box's place was not read: $box"
  w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 640 ] && [ $((y + h)) -le 480 ] ||
    broken "the box stands at ${w}x${h}+$x+$y, beyond the 640x480 screen of its display"
  echo "check_dev: the box of the run on the 640x480 display: ${w}x${h}+$x+$y"
  kill -TERM -- "-$runner"
  wait "$runner" || true
  kill -CONT "$program"

  hand -stop
  ends_well "the run on the 1024x768 screen" "$opener"
  rm -f "$data/running"
  kill "${xvfbs[@]}" 2>/dev/null || true
}

section_server_gone() {
  echo "check_dev: a run whose Wine server is ended under its program says so and fails, 10 runs of 10"
  local k runner rc statuses=()
  for k in $(seq 10); do
    rm -f "$data/running"
    start "server_gone_$k" env -u DISPLAY ./dev run
    runner=$last
    # Past the program's hand-over (it holds its lock); the run is at its window's start, or later.
    wait_for 600 "the program's start, run $k" test -e "$data/running"
    sleep $((k % 3))
    WINEPREFIX=$prefix "$wineserver" -k
    wait_for 60 "the end of the run whose server was ended, run $k" ended "$runner"
    rc=0
    wait "$runner" || rc=$?
    [ "$rc" != 0 ] || broken "run $k, whose Wine server was ended, ended with status 0"
    said "server_gone_$k" "dev: ravo.exe ended without its own quit" &&
      said "server_gone_$k" "the Wine server of $prefix ended under it" ||
      broken "run $k, whose Wine server was ended, did not say so"
    nothing_left() { ! pgrep -s "$runner" >/dev/null; }
    wait_for 30 "the end of every process of run $k, whose server was ended" nothing_left
    [ ! -e "$build/dev.holders/$runner" ] || broken "run $k, whose server was ended, is still named among the folder's holders"
    statuses+=("$rc")
  done
  echo "check_dev: server_gone: 10 runs of 10 said so and failed (statuses ${statuses[*]}):" \
    "$(grep -F 'without its own quit' "$logs/server_gone_10")"

  echo "check_dev: a run whose display ends under its program says so and fails"
  rm -f "$data/running"
  start display_gone env -u DISPLAY ./dev run
  runner=$last
  wait_for 600 "the program's start on the run's own display" test -e "$data/running"
  sleep 1
  kill "$(pgrep -s "$runner" -x Xvfb)"
  wait_for 60 "the end of the run whose display ended" ended "$runner"
  rc=0
  wait "$runner" || rc=$?
  [ "$rc" != 0 ] || broken "the run whose display ended ended with status 0"
  said display_gone "dev: ravo.exe ended without its own quit" && said display_gone "(this command's Xvfb) ended under it" ||
    broken "the run whose display ended did not say so"
  wait_for 30 "the end of every process of the run whose display ended" nothing_left
  echo "check_dev: display_gone: status $rc: $(grep -F 'without its own quit' "$logs/display_gone")"
  rm -f "$data/running"
}

# Runs the arguments in a shell that has ./dev's functions (sourced); its output to the log named.
with_dev() {
  local log=$1
  shift
  ( run=("$@")
    set --
    RAVO_DEV_LOCK_FD=98 RAVO_DEV_ENTRY_FD=99
    # shellcheck source=/dev/null
    source ./dev
    "${run[@]}" ) >>"$logs/$log" 2>&1
}

section_ends() {
  echo "check_dev: the command's end ends its own Xvfb and keeper, and no process that took their numbers"
  mkdir -p "$build/dev.holders"
  local name decoys=() what=("a sleep" "a process whose command line names this folder's keeper"
                        "a process of a folder whose path ends with this one's") i pids
  # Each in a process group of its own, ended with it when the check stops early.
  for name in sleep "$build/desktop_keeper.exe" "$sounds/clone$build/desktop_keeper.exe"; do
    setsid bash -c 'exec -a "$0" sleep 600' "$name" &
    decoys+=($!)
  done
  started+=("${decoys[@]}")
  # The command's Xvfb and keeper up, then ended early by the check; their numbers then given to the decoys.
  decoyed_ends() {
    setup_wine
    start_xvfb
    start_wineserver
    start_desktop remake
    kill "$XVFB_PID" "$KEEPER_PID"
    wait "$XVFB_PID" "$KEEPER_PID" 2>/dev/null || true
    local decoy
    for decoy in "$@"; do
      XVFB_PID=$decoy KEEPER_PID=$decoy
      cleanup
    done
  }
  with_dev ends decoyed_ends "${decoys[@]}" || broken "the command's end did not run on the decoys"
  for i in "${!decoys[@]}"; do
    runs "${decoys[$i]}" || broken "the command's end killed ${what[$i]}, which had taken the number of its Xvfb and keeper"
  done
  # The control: the real ones ended, the keeper while its server still runs (whose end would end it too).
  real_ends() {
    setup_wine
    start_xvfb
    start_wineserver
    start_desktop remake
    echo "pids $XVFB_PID $KEEPER_PID"
    end_desktop_keeper
    local i
    for i in $(seq 300); do running "$KEEPER_PID" || break; sleep 0.1; done
    running "$KEEPER_PID" || echo "the keeper ended"
    cleanup
  }
  with_dev ends real_ends || broken "the command's end did not run"
  pids=$(sed -n 's/^pids //p' "$logs/ends")
  [ -n "$pids" ] || broken "the command's Xvfb and keeper were not started"
  said ends "the keeper ended" || broken "the command's end did not end its keeper"
  all_ended() { local pid; for pid in $pids; do ! runs "$pid" || return 1; done; }
  wait_for 30 "the end of the command's own Xvfb and keeper" all_ended
  kill "${decoys[@]}" 2>/dev/null || true
  echo "check_dev: ends: each decoy kept ($(printf '%s; ' "${what[@]}")given the ended Xvfb's and keeper's numbers);" \
    "the command's own Xvfb and keeper ($pids) ended"
}

sections=(tests run hand beside kill server_gone ends prefix desktop)
[ $# -gt 0 ] || set -- "${sections[@]}"
for section in "$@"; do
  [[ " ${sections[*]} " == *" $section "* ]] || { echo "check_dev: no section '$section' (${sections[*]})" >&2; exit 2; }
done
for section in "$@"; do "section_$section"; done
echo "check_dev: passed"
