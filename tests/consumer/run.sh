#!/bin/sh
# Builds and runs the consumer program one way, and checks what that way
# promises:
#   find_package  the CMake package installed in PREFIX
#   pkg-config    the .pc file installed in PREFIX, with the flags it gives
#   subdirectory  the source tree as a sub-project, with none of the test or
#                 tool dependencies; then installed by the parent
# usage: run.sh MODE PREFIX SCRATCH SOURCE_DIR CXX
set -eu
mode=$1 prefix=$2 scratch=$3 source=$4 cxx=$5
consumer=$(dirname "$0")
rm -rf "$scratch"
mkdir -p "$scratch"
log=$scratch/log

fail() { echo "$mode: $*" >&2; exit 1; }
# Runs a build step quietly; shows its output when it fails.
quietly() { "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "failed: $*"; }; }
expect_layout() {
  out=$(env -u LD_LIBRARY_PATH "$1") || fail "$1 exited with $?"
  [ "$out" = UpdatePatches_CacheHierarchy ] || fail "$1 printed '$out'"
}
same_dir() { [ "$(cd "$1" && pwd -P)" = "$(cd "$2" && pwd -P)" ] || fail "$3 is $1, not $2"; }
# Resolves the package's directories through pkg-config from the .pc file
# installed under $1, and builds and runs the consumer with its flags.
pkg_config_consumer() {
  pc=$(find "$1" -name OxInstallCommonUtils.pc)
  [ -n "$pc" ] || fail "no OxInstallCommonUtils.pc under $1"
  export PKG_CONFIG_PATH="$(dirname "$pc")"
  cflags=$(pkg-config --cflags OxInstallCommonUtils)
  libs=$(pkg-config --libs OxInstallCommonUtils)
  libdir=$(pkg-config --variable=libdir OxInstallCommonUtils)
  case " $cflags " in *" -std=c++17 "*) ;; *) fail "--cflags lack -std=c++17: $cflags" ;; esac
  same_dir "$(pkg-config --variable=includedir OxInstallCommonUtils)" "$1/include" includedir
  same_dir "$libdir" "$(dirname "$pc")/.." libdir
  # shellcheck disable=SC2086  # the flags are words
  quietly "$cxx" $cflags "$consumer/main.cpp" $libs -Wl,-rpath,"$libdir" -o "$scratch/consumer"
  expect_layout "$scratch/consumer"
}

case $mode in
  find_package)
    quietly cmake -S "$consumer" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_COMPILER="$cxx"
    quietly cmake --build "$scratch/build"
    expect_layout "$scratch/build/consumer"
    ;;

  pkg-config)
    pkg_config_consumer "$prefix"
    ;;

  subdirectory)
    # Only a compiler, CMake, Boost headers and expat: the packages that the
    # tests, the tool and the benchmarks need are made unfindable.
    build=$scratch/build
    quietly cmake -S "$consumer" -B "$build" -DOXICU_SOURCE_DIR="$source" \
      -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON \
      -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
    quietly cmake --build "$build"
    expect_layout "$build/consumer"
    # The parent's "all" holds the library and nothing else of ours.
    ours=$(find "$build/OxInstallCommonUtils" -type f -perm -u+x \
             \( -name 'test_*' -o -name 'bench_*' -o -name 'fuzz_*' -o -name cachepath \
                -o -name example_locate \) -print)
    [ -z "$ours" ] || fail "the parent's build made $ours"
    [ -f "$build/ConsumerTargets.cmake" ] || fail "the parent's build-tree export is missing"

    # The parent installs only what it asked for.
    quietly cmake --install "$build" --prefix "$scratch/parent"
    [ -x "$scratch/parent/bin/consumer" ] || fail "the parent's install lacks its program"
    [ ! -e "$scratch/parent/include/OxInstallCommonUtils" ] || fail "the parent's install holds our headers"

    # A parent that opts in installs the library with it, here into a
    # multiarch libdir; the installed program and the .pc file work from there.
    quietly cmake "$build" -DOXICU_INSTALL=ON -DCMAKE_INSTALL_LIBDIR=lib/x86_64-linux-gnu
    quietly cmake --build "$build"
    quietly cmake --install "$build" --prefix "$scratch/embedded"
    expect_layout "$scratch/embedded/bin/consumer"
    pkg_config_consumer "$scratch/embedded"
    ;;

  *) fail "unknown mode" ;;
esac
echo "$mode: the consumer printed UpdatePatches_CacheHierarchy"
