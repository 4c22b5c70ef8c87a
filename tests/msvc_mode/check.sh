#!/usr/bin/env bash
# The MSVC route, as far as a machine without MSVC can check it: clang-cl
# (Clang in MSVC mode: _MSC_VER, the Microsoft ABI, COFF objects) compiles the
# CPU check (dispatch/isa.cpp, for x86-64 and 32-bit x86), every AVX2 file and
# two baseline files (absdiff's and tentdiff's, the table fill's) with the
# MSVC flags of modules.manifest, as CMake gives them to clang-cl.
# MSVC's own library headers are not here: the few standard names these files
# use come from stand-ins (tests/msvc_mode/std), the intrinsics from Clang's
# headers. Then:
#   - the CPU check reads the CPU through __cpuid, __cpuidex and _xgetbv;
#   - no AVX2 object defines an external function in a COMDAT section that
#     the linker may pick among copies (an inline function or a template
#     instance), which it could keep for callers on CPUs without AVX2;
#   - a multiply and an add built with these flags stay two instructions;
#   - the code uses no GNU extension of the language (-pedantic-errors);
#   - no line of the project's own code, as MSVC would see it (_MSC_VER set,
#     __GNUC__ not), holds GCC's words: __attribute__, asm, __builtin_*
#     (but __builtin_bit_cast, which MSVC has since Visual Studio 2019 16.6,
#     and the __builtin_ia32_* that Clang's intrinsic macros expand to),
#     __restrict__, __int128.
# And given the project's own build of tests/msvc_mode/run_probe.cpp
# (msvc_mode_reference), it links the same program from the objects built
# here into a Windows program without a C runtime (lld-link, an import
# library of kernel32 from llvm-dlltool) and runs it under Wine: the CPU
# check and absdiff's and tentdiff's kernels, baseline and AVX2, must give
# the reference's bits.
# What it cannot check: MSVC's own compiler, headers, inlining and runtime
# library (docs/building.md).
#   tests/msvc_mode/check.sh [work-dir [reference-program]]
# work-dir defaults to a temporary folder. Exits 77 (skipped) where clang-cl
# or LLVM's object tools are missing; without Wine (or lld-link,
# llvm-dlltool) the program is not run, with a message.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-}
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work" && work=$(cd "$work" && pwd)
reference=${2:-}
if [ -n "$reference" ]; then
  reference=$(cd "$(dirname "$reference")" && pwd)/$(basename "$reference")
fi
cd "$root"

find_tool() {
  local name=$1 dir
  if command -v "$name" >/dev/null 2>&1; then
    command -v "$name"
    return
  fi
  for dir in /usr/lib/llvm-*/bin; do
    if [ -x "$dir/$name" ]; then
      echo "$dir/$name"
      return
    fi
  done
  return 1
}
clang_cl=$(find_tool clang-cl) && readobj=$(find_tool llvm-readobj) &&
  objdump=$(find_tool llvm-objdump) || {
  echo "msvc-mode: clang-cl, llvm-readobj or llvm-objdump not found, skipped"
  exit 77
}

# A line NAME = words of the manifest, as words.
manifest() {
  sed -n "s/^$1[[:space:]]*=[[:space:]]*//p" modules.manifest
}
read -ra common <<<"$(manifest FLAGS_MSVC) $(manifest FP_FLAGS_MSVC) $(manifest FP_FLAGS_MSVC_CLANG)"
read -ra avx2_flags <<<"$(manifest avx2_FLAGS_MSVC)"
read -ra x86_flags <<<"$(manifest FP_FLAGS_MSVC_x86)"
avx2_define=-D$(manifest avx2_DEFINE)
# Clang's own headers only (stddef.h, stdint.h, the intrinsics), the
# stand-ins for the C++ library, warnings as errors, and no GNU extension of
# the language (variable-length arrays, statement expressions and the like).
base=(/W3 /WX /X /clang:-ffreestanding /clang:-pedantic-errors -imsvc "$root/tests/msvc_mode/std"
      -I "$root")

failed=0
fail() {
  echo "msvc-mode: $*"
  failed=1
}

# compile target object source flags...: the object, and the preprocessed
# text beside it (object.i).
compile() {
  local target=$1 object=$2 source=$3
  shift 3
  "$clang_cl" --target="$target" "${base[@]}" "$@" /c "-Fo$object" -- "$source" >"$object.log" 2>&1 &&
    "$clang_cl" --target="$target" "${base[@]}" "$@" /E -- "$source" >"$object.i" 2>>"$object.log" || {
    fail "$source ($target) does not compile:"
    head -20 "$object.log"
    return 1
  }
}

# The lines of the project's own files in a preprocessed text that hold GCC's
# words, as file:line: text.
gnu_words() {
  awk -v root="$root/" '
    /^#(line)? *[0-9]+ "/ {
      match($0, /"[^"]*"/)
      file = substr($0, RSTART + 1, RLENGTH - 2)
      split($0, fields, " ")
      line = fields[2] - 1
      own = index(file, root) == 1 && index(file, root "tests/msvc_mode/") != 1
      next
    }
    { ++line }
    own {
      text = $0
      gsub(/__builtin_bit_cast|__builtin_ia32_[A-Za-z0-9_]*/, "", text)
      if (text ~ /__attribute__|(^|[^A-Za-z0-9_])(asm|__asm__|__asm)[ (]|__builtin_|__restrict__|__int128/)
        print substr(file, length(root) + 1) ":" line ": " $0
    }' "$1" | sort -u
}

# The external functions of a COFF object in COMDAT sections that the linker
# may pick among copies (any selection but "no duplicates").
shared_functions() {
  "$readobj" --symbols "$1" | awk '
    /^  Symbol \{/ { name = ""; section = 0; storage = ""; complex = ""; selection = ""; next }
    /^    Name: / { name = $2 }
    /^    Section: / { section = $NF; gsub(/[()]/, "", section) }
    /^    ComplexType: / { complex = $2 }
    /^    StorageClass: / { storage = $2 }
    /^      Number: / { number = $2 }
    /^      Selection: / { selection = $2; if (selection != "0x0") comdat[number] = selection }
    /^  \}/ {
      if (complex == "Function" && storage == "External" && section > 0)
        functions[name] = section
    }
    END {
      for (name in functions)
        if ((functions[name] in comdat) && comdat[functions[name]] != "NoDuplicates")
          print name " (" comdat[functions[name]] ")"
    }' | sort
}

checked=0

# The CPU check, with the AVX2 path on (x86-64) and for 32-bit x86.
if compile x86_64-pc-windows-msvc "$work/isa_x64.obj" "$root/dispatch/isa.cpp" "${common[@]}" "$avx2_define"; then
  checked=$((checked + 1))
  instructions=$("$objdump" -d "$work/isa_x64.obj")
  for instruction in cpuid xgetbv; do
    grep -qw "$instruction" <<<"$instructions" ||
      fail "dispatch/isa.cpp (x86-64): no $instruction instruction: the CPU check is not MSVC's"
  done
fi
if compile i686-pc-windows-msvc "$work/isa_x86.obj" "$root/dispatch/isa.cpp" "${common[@]}" "${x86_flags[@]}"; then
  checked=$((checked + 1))
fi

# Every AVX2 file of the logic's parts.
for source in $(find . -mindepth 2 -maxdepth 2 -name '*_avx2.cpp' -not -path './tests/*' -not -path './build*' | sort); do
  source=${source#./}
  object="$work/$(echo "${source%.cpp}" | tr / _).obj"
  compile x86_64-pc-windows-msvc "$object" "$root/$source" "${common[@]}" "${avx2_flags[@]}" "$avx2_define" || continue
  checked=$((checked + 1))
  shared=$(shared_functions "$object")
  [ -z "$shared" ] || fail "$source: functions the linker may share with code without AVX2:
$(sed 's/^/  /' <<<"$shared")"
done

# Baseline files that need no more of the library than the stand-ins hold:
# their SSE2 forms, for x86-64 and for 32-bit x86 (/arch:SSE2).
for source in distance/column_distance.cpp align/window_tables_baseline.cpp; do
  name=$(echo "${source%.cpp}" | tr / _)
  compile x86_64-pc-windows-msvc "$work/${name}_x64.obj" "$root/$source" "${common[@]}" "$avx2_define" &&
    checked=$((checked + 1))
  compile i686-pc-windows-msvc "$work/${name}_x86.obj" "$root/$source" "${common[@]}" "${x86_flags[@]}" &&
    checked=$((checked + 1))
done

for text in "$work"/*.obj.i; do
  words=$(gnu_words "$text")
  [ -z "$words" ] || fail "GCC's words in code that MSVC compiles:
$(sed 's/^/  /' <<<"$words")"
done

# A multiply and an add, with the AVX2 files' flags: no fused instruction.
fused='vf(n)?m(add|sub)[0-9]{3}'
probe=tests/msvc_mode/contraction_probe.cpp
if compile x86_64-pc-windows-msvc "$work/probe.obj" "$root/$probe" "${common[@]}" "${avx2_flags[@]}"; then
  instructions=$("$objdump" -d "$work/probe.obj")
  ! grep -qE "$fused" <<<"$instructions" ||
    fail "$probe: a multiply and an add fused under $(manifest FP_FLAGS_MSVC) $(manifest FP_FLAGS_MSVC_CLANG)"
  # The probe sees a fused one where there is one: without clang-cl's flag.
  read -ra precise <<<"$(manifest FLAGS_MSVC) $(manifest FP_FLAGS_MSVC)"
  if compile x86_64-pc-windows-msvc "$work/probe_contracting.obj" "$root/$probe" "${precise[@]}" "${avx2_flags[@]}"; then
    instructions=$("$objdump" -d "$work/probe_contracting.obj")
    grep -qE "$fused" <<<"$instructions" ||
      echo "msvc-mode: note: this clang-cl does not fuse under $(manifest FP_FLAGS_MSVC) alone either"
  fi
fi

# The kernels run: the Windows program against the reference's lines.
ran="not run"
if [ -z "$reference" ]; then
  ran="not run (no reference program given)"
elif ! lld_link=$(find_tool lld-link) || ! dlltool=$(find_tool llvm-dlltool) ||
     ! command -v wine >/dev/null 2>&1; then
  echo "msvc-mode: lld-link, llvm-dlltool or wine not found: the kernels are not run"
  ran="not run (no lld-link, llvm-dlltool or wine)"
else
  printf 'LIBRARY kernel32.dll\nEXPORTS\nGetStdHandle\nWriteFile\nExitProcess\n' >"$work/kernel32.def"
  objects=("$work/run_probe.obj" "$work/isa_x64.obj" "$work/distance_column_distance_avx2.obj"
           "$work/distance_column_distance_x64.obj")
  if "$dlltool" -m i386:x86-64 -d "$work/kernel32.def" -l "$work/kernel32.lib" &&
     compile x86_64-pc-windows-msvc "$work/run_probe.obj" "$root/tests/msvc_mode/run_probe.cpp" \
       "${common[@]}" "$avx2_define" &&
     "$lld_link" /nologo /nodefaultlib /entry:probeMain /subsystem:console /stack:0x1000000,0x1000000 \
       "/out:$work/run_probe.exe" "${objects[@]}" "$work/kernel32.lib" \
       >"$work/link.log" 2>&1 || { fail "run_probe.exe does not link:"; head -20 "$work/link.log"; false; }; then
    export WINEPREFIX=${WINEPREFIX:-$work/wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wine "$work/run_probe.exe" 2>"$work/wine.log" | tr -d '\r' >"$work/windows.txt"
    "$reference" >"$work/reference.txt"
    if ! [ -s "$work/windows.txt" ] || ! cmp -s "$work/windows.txt" "$work/reference.txt"; then
      fail "the Windows program's results differ from $reference's:"
      diff "$work/reference.txt" "$work/windows.txt" | head -20
      head -5 "$work/wine.log"
    else
      ran="run under Wine: $(wc -l <"$work/windows.txt") results as the reference's ($(head -1 "$work/windows.txt"))"
    fi
  fi
fi

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "msvc-mode: $checked compilations by $("$clang_cl" --version | head -1) with the MSVC flags;" \
  "CPU check reads __cpuid and _xgetbv, no AVX2 function shared, no contraction, no GCC words;" \
  "kernels $ran"
