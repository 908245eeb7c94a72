#!/usr/bin/env bash
# Checks ./dev's hold on a build folder and its Wine prefix, on the build RAVO_ARCH picks (.ci/run runs
# it after that build's tests, while no other command uses the folder). Sections named as arguments
# (tests run hand beside kill server_gone prefix desktop) run alone, in the order given:
#  1. a second `./dev test` on the folder says which command holds it and waits; both runs pass whole;
#  2. `./dev run` holds the folder while its program is open and frees it when the program is ended;
#  3. a second `./dev run FILE` (a relative name, another folder) hands its file to the open program and
#     ends at once, leaving that program open; a command beside the open program waits for it, and so
#     does a run whose build would change ravo.exe; the program, closed, saved both files in its session;
#     (beside) a run without display hands its file to a program open on a 1024x768 screen, whatever
#     its own Xvfb's size;
#  4. `kill -9` of the process the lock names leaves the folder held while its command runs: a second
#     command waits until the first one ended, and its programs are not ended by the first one's end;
#     (server_gone) a run whose Wine server is ended under its desktop's keeper still ends, leaving
#     nothing behind;
#  5. a prefix whose set-up was cut short (no marker) is made again from scratch by the next command,
#     its profile's user folders folders of its own;
#  6. a prefix made before, whose user folders are links out of it, is mended by the next command (what
#     the links pointed to untouched), and setup_tests' check of the folders passes on it;
#  7. the desktop comes up before the command's first program: a test of the real program passes while
#     the command's first explorer is held still from its start longer than Wine waits for it, and while
#     a desktop made without its explorer is made again with the server; a command whose explorer is
#     held past the desktop's limit fails at its set-up, naming the desktop. A hook in the command's
#     processes (explorer_hold.c) holds each explorer as it starts, whatever the machine's load.
# The prefix is made anew twice on the way (a few minutes).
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

section_desktop() {
  echo "check_dev: the desktop comes up before the first program"
  build_hook
  # name, what is done to the command's explorers in turn, each held by the hook as it starts (kill:
  # ended; a number: held still so many seconds), RAVO_DESKTOP_WAIT_MS (- for none), whether the
  # command's test passes, its words. Wine itself waits 10 s for a desktop's explorer. In the third row
  # the first explorer ends as it starts, and the next one (Wine's own) is late, which leaves a desktop
  # without explorer, made again with the server.
  desktop_cases=(
    "explorer_held_12_s 12 - passes is up: its explorer is process"
    "explorer_held_past_the_limit 40 15000 fails did not come within 15000 ms: explorer.exe /desktop was not ready"
    "explorer_ended_then_late kill,12 - passes the desktop was made without explorer, so it has no display (no window can be made on it); making the Wine server and the desktop again"
  )
  for row in "${desktop_cases[@]}"; do
    read -r name actions limit verdict words <<<"$row"
    tickets=$hooks/$name
    mkdir "$tickets"
    n=0
    for action in ${actions//,/ }; do n=$((n + 1)); touch "$tickets/$n"; done
    settings=(GTEST_FILTER=RealProgram.FirstStartShowsOneMainWindowWithTheWelcomeTab
              "LD_PRELOAD=$hooks/\$LIB/explorer_hold.so" "RAVO_EXPLORER_TICKETS=$tickets")
    [ "$limit" = - ] || settings+=("RAVO_DESKTOP_WAIT_MS=$limit")
    start "$name" env "${settings[@]}" ./dev test -R shell_tests
    command=$last
    n=0
    for action in ${actions//,/ }; do
      n=$((n + 1))
      # A command that ended before its explorer N came is judged below by what it said.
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
    rc=0
    wait "$command" || rc=$?
    # The fault first (a test that failed, or one that started), then the command's words.
    if [ "$verdict" = passes ]; then
      [ "$rc" = 0 ] && said "$name" "test run passed: 1 test ran and passed" || broken "$name: the test did not pass (status $rc)"
    else
      ! grep -qE "Start +[0-9]+: shell_tests" "$logs/$name" || broken "$name: a test program started on a desktop that did not come"
      [ "$rc" != 0 ] || broken "$name: the command passed"
    fi
    said "$name" "$words" || broken "$name: the command did not say \"$words\""
    echo "check_dev: $name: as it should (status $rc); $(grep -E '^dev: the desktop' "$logs/$name" | tail -n 1)"
  done
}

section_beside() {
  echo "check_dev: a run without display hands its file to a program open on a screen of another size"
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$sounds/display" >/dev/null 2>&1 &
  started+=($!)
  local xvfb=$! display opener
  wait_for 30 "the 1024x768 Xvfb's start" test -s "$sounds/display"
  display=:$(tr -d '[:space:]' <"$sounds/display")
  rm -f "$data/running"
  start small env DISPLAY="$display" ./dev run "$sounds/first/one.wav"
  opener=$last
  taking_commands "the program on the 1024x768 screen"
  start beside_small env -u DISPLAY -C "$sounds/other" "$PWD/dev" run three.wav
  wait_for 120 "the end of the run beside the program on the 1024x768 screen" ended "$last"
  ends_well "the run beside the program on the 1024x768 screen" "$last"
  titled() { xwininfo -display "$display" -root -tree | grep -qF -- ' - three.wav"'; }
  wait_for 60 "the open window's title naming three.wav" titled
  echo "check_dev: the window on the 1024x768 screen: $(xwininfo -display "$display" -root -tree | grep -oF -- '"Ravo - three.wav"' | head -n 1);" \
    "$(grep -E '^dev: the desktop' "$logs/beside_small")"
  hand -stop
  ends_well "the run on the 1024x768 screen" "$opener"
  rm -f "$data/running"
  kill "$xvfb" 2>/dev/null || true
}

section_server_gone() {
  echo "check_dev: a command whose Wine server is ended under its desktop's keeper still ends clean"
  start server_gone env -u DISPLAY ./dev run
  local runner=$last
  wait_for 600 "the desktop's start" said server_gone "is up: "
  sleep 2
  WINEPREFIX=$prefix "$wineserver" -k
  wait_for 60 "the end of the command whose server was ended" ended "$runner"
  local rc=0
  wait "$runner" || rc=$?
  echo "check_dev: the command whose server was ended ended with status $rc: $(tail -n 1 "$logs/server_gone")"
  nothing_left() { ! pgrep -s "$runner" >/dev/null; }
  wait_for 30 "the end of every process of the command whose server was ended" nothing_left
  [ ! -e "$build/dev.holders/$runner" ] || broken "the command whose server was ended is still named among the folder's holders"
}

sections=(tests run hand beside kill server_gone prefix desktop)
[ $# -gt 0 ] || set -- "${sections[@]}"
for section in "$@"; do
  [[ " ${sections[*]} " == *" $section "* ]] || { echo "check_dev: no section '$section' (${sections[*]})" >&2; exit 2; }
done
for section in "$@"; do "section_$section"; done
echo "check_dev: passed"
