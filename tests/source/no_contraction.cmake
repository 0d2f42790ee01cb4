# SPDX-License-Identifier: BSD-3-Clause
#
# No source of the library asks for a fused multiply-add, or re-enables
# contraction for a function against the library's -ffp-contract=off: no
# optimize attribute or pragma, no contraction pragma, no fused multiply-add
# intrinsic, std::fma or __builtin_fma.
#
#   cmake -DSRC_DIR=src -P no_contraction.cmake
if(NOT DEFINED SRC_DIR)
  message(FATAL_ERROR "no_contraction.cmake: SRC_DIR is not set")
endif()
file(GLOB_RECURSE _files ${SRC_DIR}/*.cpp ${SRC_DIR}/*.h ${SRC_DIR}/*.inc)
set(_pattern "optimize[ \t]*\\(|#[ \t]*pragma[^\n]*(fp_contract|FP_CONTRACT|fp[ \t]+contract)|_mm[0-9]*_f(n)?m(add|sub)|std::fma[ \t]*\\(|__builtin_fma")
set(_found "")
foreach(f ${_files})
  file(STRINGS ${f} _lines REGEX "${_pattern}")
  foreach(l ${_lines})
    string(APPEND _found "${f}: ${l}\n")
  endforeach()
endforeach()
if(_found)
  message(FATAL_ERROR "contraction or a fused multiply-add asked for in the library's sources:\n${_found}")
endif()
list(LENGTH _files _n)
message(STATUS "${_n} sources, none asks for contraction or a fused multiply-add")
