# SPDX-License-Identifier: BSD-3-Clause
#
# The golden-output program (golden_hash.c) run twice, in two settings, and
# its hashes compared: every "module" line and the "total" line must be equal.
#
#   cmake -DREF=prog -DMODE=MODE [...] -P golden_compare.cmake
#
# MODE baseline  REF against OTHER, the same program linked with the copy of
#                the library's objects that always runs the baseline kernels.
# MODE tunables  REF against REF under GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2
#                (the C library's own choice of FMA and AVX2 code masked). The
#                program's "probe libm" line (the C library's atan, sin and exp)
#                must change, or the masking had no effect and nothing is
#                checked: the test then says so and is skipped.
# MODE aarch64   REF against the program cross-compiled with CC (C compiler
#                for aarch64, -DINCLUDES=dir;dir) against the cross-built
#                library in LIBDIR, run under QEMU with the prefix SYSROOT.
foreach(v REF MODE)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "golden_compare.cmake: ${v} is not set")
  endif()
endforeach()

# run(<out-var> <command>...): the program's output; a failure ends the test.
function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE _o ERROR_VARIABLE _e RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    string(REPLACE ";" " " _cmd "${ARGN}")
    message(FATAL_ERROR "${_cmd} failed (${_rc}):\n${_o}\n${_e}")
  endif()
  set(${out} "${_o}" PARENT_SCOPE)
endfunction()

# hashes(<out-var> <text>): the module and total lines alone.
function(hashes out text)
  string(REGEX MATCHALL "(module|total)[^\n]*" _l "${text}")
  list(LENGTH _l _n)
  if(_n LESS 2)
    message(FATAL_ERROR "no hashes in the program's output:\n${text}")
  endif()
  string(REPLACE ";" "\n" _l "${_l}")
  set(${out} "${_l}" PARENT_SCOPE)
endfunction()

function(probe out text)
  string(REGEX MATCH "probe libm [0-9a-f]+" _p "${text}")
  set(${out} "${_p}" PARENT_SCOPE)
endfunction()

run(ref_out ${REF})
hashes(ref "${ref_out}")
set(label "default dispatch")

if(MODE STREQUAL "baseline")
  run(other_out ${OTHER})
  set(other_label "baseline kernels")
  # The rows run there, and the widest this processor could run instead.
  string(REGEX MATCH "dispatch[^\n]*" _note "${other_out}")
  if(NOT _note MATCHES "fir:baseline\\(of [a-z0-9]+\\) lu:baseline")
    message(FATAL_ERROR "the baseline program does not run the baseline kernels: '${_note}'")
  endif()
  message(STATUS "${_note}")
  if(_note MATCHES "of baseline\\).*of baseline\\).*of baseline\\)")
    message(STATUS "this processor runs the baseline kernels anyway: the comparison is "
                   "with themselves here")
  endif()
elseif(MODE STREQUAL "tunables")
  set(tunables "glibc.cpu.hwcaps=-FMA,-AVX2")
  run(other_out ${CMAKE_COMMAND} -E env GLIBC_TUNABLES=${tunables} ${REF})
  set(other_label "GLIBC_TUNABLES=${tunables}")
  probe(p_ref "${ref_out}")
  probe(p_other "${other_out}")
  if(p_ref STREQUAL p_other)
    message(STATUS "glibc's atan, sin and exp give the same bits under GLIBC_TUNABLES=${tunables}"
                   " (${p_ref}): the masking changes nothing on this machine, not checked")
    return()
  endif()
  message(STATUS "the C library's own results change under ${tunables}: "
                 "'${p_ref}' -> '${p_other}'")
elseif(MODE STREQUAL "aarch64")
  foreach(v CC INCLUDES LIBDIR QEMU SYSROOT SOURCE OUT)
    if(NOT DEFINED ${v})
      message(FATAL_ERROR "golden_compare.cmake: ${v} is not set for aarch64")
    endif()
  endforeach()
  set(_inc)
  foreach(d ${INCLUDES})
    list(APPEND _inc -I${d})
  endforeach()
  file(MAKE_DIRECTORY ${OUT})
  run(_ ${CC} -std=c99 -O2 -ffp-contract=off -Wall -Wextra ${_inc} ${SOURCE}
      -L${LIBDIR} -Wl,-rpath,${LIBDIR} -lKrevlin -lm -o ${OUT}/golden_hash_aarch64)
  run(other_out ${QEMU} -L ${SYSROOT} ${OUT}/golden_hash_aarch64)
  set(other_label "aarch64 under qemu")
else()
  message(FATAL_ERROR "golden_compare.cmake: unknown MODE ${MODE}")
endif()

hashes(other "${other_out}")
if(ref STREQUAL other)
  message(STATUS "${label}:\n${ref}")
  message(STATUS "${other_label}: the same hashes")
  return()
endif()
# Side by side, the modules that differ marked.
string(REPLACE "\n" ";" _r "${ref}")
string(REPLACE "\n" ";" _o "${other}")
set(_table "${label} | ${other_label}\n")
list(LENGTH _r _n)
math(EXPR _last "${_n} - 1")
foreach(i RANGE ${_last})
  list(GET _r ${i} _a)
  set(_b "(missing)")
  list(LENGTH _o _m)
  if(i LESS _m)
    list(GET _o ${i} _b)
  endif()
  if(_a STREQUAL _b)
    string(APPEND _table "   ${_a}\n")
  else()
    string(APPEND _table " * ${_a} | ${_b}\n")
  endif()
endforeach()
message(STATUS "${_table}")
message(FATAL_ERROR "the results differ (*), ${label} against ${other_label}")
