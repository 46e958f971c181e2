#!/usr/bin/env bash
# Set-up, build, run and test in one place. Usage:
#   ./tulvaro.sh run            install what is needed, build, start the app with the sample content
#   ./tulvaro.sh test           install what is needed, build, run every test
#   ./tulvaro.sh test-sanitize  the same tests in a build with AddressSanitizer and UBSan
#   ./tulvaro.sh test-release   the same tests in a Release build, the one a publisher makes
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
jobs="$(nproc 2>/dev/null || echo 4)"

packages=(cmake ninja-build g++ pkg-config curl libcurl4-openssl-dev libssl-dev zlib1g-dev liblzma-dev
          libgtest-dev libbenchmark-dev libcpp-httplib-dev libsdl2-dev libsdl2-ttf-dev libpng-dev
          fonts-dejavu-core xvfb xdotool)

install_packages() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build() { # build DIR [cmake options...]
    local dir="$1"
    shift
    cmake -S . -B "$dir" -G Ninja -DTULVARO_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

run_tests() { # run_tests DIR
    ctest --test-dir "$1" -j "$jobs" --output-on-failure
}

case "${1:-}" in
run)
    shift
    install_packages
    build build
    exec "$here/host/run-app.sh" "$here/build" "$@"
    ;;
test)
    install_packages
    build build
    run_tests build
    ;;
test-sanitize)
    install_packages
    build build-asan -DTULVARO_SANITIZE=ON -DTULVARO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_tests build-asan
    ;;
test-release)
    install_packages
    build build-release -DCMAKE_BUILD_TYPE=Release
    run_tests build-release
    ;;
*)
    sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
