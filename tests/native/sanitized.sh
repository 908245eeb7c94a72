#!/bin/sh
# Builds containers of the program that include nothing of the platform with the machine's own
# compiler under AddressSanitizer and UndefinedBehaviorSanitizer, with GoogleTest from its sources,
# and runs their tests: SOURCE_DIR OUT_DIR.
set -eu
root=$1
out=$2
gtest=/usr/src/googletest/googletest
mkdir -p "$out"
flags="-std=c++17 -O1 -g -msse2 -fno-omit-frame-pointer"
if [ ! -f "$out/gtest.a" ]; then
  g++ $flags -I"$gtest/include" -I"$gtest" -c "$gtest/src/gtest-all.cc" -o "$out/gtest-all.o"
  g++ $flags -I"$gtest/include" -c "$gtest/src/gtest_main.cc" -o "$out/gtest_main.o"
  ar rcs "$out/gtest.a.part" "$out/gtest-all.o" "$out/gtest_main.o"
  mv "$out/gtest.a.part" "$out/gtest.a"
fi
g++ $flags -fsanitize=address,undefined -fno-sanitize-recover=all -I"$root" -I"$gtest/include" \
  "$root/mm/source_digests.cpp" "$root/tests/mm/source_digests_test.cpp" "$out/gtest.a" -pthread \
  -o "$out/source_digests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 "$out/source_digests"
