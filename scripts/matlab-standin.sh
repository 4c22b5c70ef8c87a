#!/usr/bin/env bash
# The MATLAB build route without MATLAB: makes a stand-in MATLAB root laid out
# as CMake's FindMatlab expects, from the standalone host, then configures the
# project against it (FindMatlab, matlab_add_mex, the static C++ runtime),
# builds the .mexa64 modules and runs the tests, among them the modules loaded
# and called through their exported mexFunction on the cross-host cases.
#
#   scripts/matlab-standin.sh DIR      (root in DIR/root, build in DIR/build)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
dir=$1
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
root=$dir/root
build=$dir/build
jobs=${JOBS:-6}
version=24.1.0
release=R2024a
standin=$source_dir/tests/matlab_standin

rm -rf "$root"
mkdir -p "$root/bin/glnxa64" "$root/extern/include" "$root/extern/version" \
         "$root/extern/lib/glnxa64"
substitute() { sed -e "s/@STANDIN_VERSION@/$version/g" -e "s/@STANDIN_RELEASE@/$release/g" "$1" >"$2"; }
substitute "$standin/VersionInfo.xml" "$root/VersionInfo.xml"
substitute "$standin/matlab" "$root/bin/matlab"
cp "$standin/mexext" "$root/bin/mexext"
chmod +x "$root/bin/matlab" "$root/bin/mexext"
cp "$source_dir/host/standalone/mex.h" "$standin/matrix.h" "$root/extern/include/"
cp "$standin/cpp_mexapi_version.cpp" "$root/extern/version/"
cp "$standin/c_exportsmexfileversion.map" "$root/extern/lib/glnxa64/"

# libmx from the standalone host. It holds the mex operations too, so libmex
# is a link to it: one host, loaded once.
${CXX:-g++} -std=c++17 -O2 -fPIC -shared -ffp-contract=off -fno-fast-math -Wall -Wextra \
  -I"$source_dir" -Wl,-soname,libmx.so -o "$root/bin/glnxa64/libmx.so" \
  "$source_dir/host/standalone/mex_host.cpp"
ln -sf libmx.so "$root/bin/glnxa64/libmex.so"
echo "matlab-standin: stand-in MATLAB $release root in $root"

cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMatlab_ROOT_DIR="$root" \
  -DRINGMATCH_OCTAVE=OFF -DRINGMATCH_BENCH=OFF -DRINGMATCH_MATLAB_STANDIN=ON | tee "$dir/configure.log"
if ! grep -q "MATLAB MEX build: $root" "$dir/configure.log"; then
  echo "matlab-standin: FindMatlab did not accept the stand-in root" >&2
  exit 1
fi
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure
