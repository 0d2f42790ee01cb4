# SPDX-License-Identifier: BSD-3-Clause
#
# The library's code calls no elementary function of the C library: its
# objects (but the correctly rounded functions' own, detail/cr_*.cpp) import
# none of atan, atan2, sin, cos, sincos, tan, exp, log, log10, hypot, cabs,
# carg, pow and their kin, nor the compiler's run-time routines for a complex
# product or quotient (__muldc3, __divdc3). The machine code is what counts: a
# compiler turns sin and cos of one angle into sincos, std::abs of a complex
# into cabs, a complex product into a call of __muldc3.
#
#   cmake -DNM=nm -DOBJECTS="a.o|b.o|..." -P own_elementary_functions.cmake
cmake_minimum_required(VERSION 3.18)
if(NOT DEFINED NM OR NOT DEFINED OBJECTS)
  message(FATAL_ERROR "own_elementary_functions.cmake: NM and OBJECTS must be set")
endif()
string(REPLACE "|" ";" _objects "${OBJECTS}")
set(_forbidden
  atan atan2 sin cos sincos tan exp exp2 expm1 log log2 log10 log1p pow cbrt hypot
  asin acos sinh cosh tanh asinh acosh atanh erf erfc tgamma lgamma
  cabs carg cexp clog cpow csqrt __muldc3 __divdc3)
# Pending: the I/Q phase rule (detail/phase.h) and its lane form
# (detail/iq2ap_kernel.inc) take atan from the C library until they call the
# library's cr_atan; only those two objects may import it meanwhile.
set(_pending "MATH_complex_computation.cpp:atan" "Orvik_signalProcess.cpp:atan")
set(_found "")
set(_checked 0)
foreach(o IN LISTS _objects)
  get_filename_component(_name "${o}" NAME)
  string(REGEX REPLACE "\\.(o|obj)$" "" _source "${_name}")
  if(_source MATCHES "^cr_")
    continue()
  endif()
  execute_process(COMMAND ${NM} --undefined-only --format=posix "${o}"
                  OUTPUT_VARIABLE _out RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${o}")
  endif()
  math(EXPR _checked "${_checked} + 1")
  string(REPLACE "\n" ";" _lines "${_out}")
  foreach(l IN LISTS _lines)
    string(REGEX REPLACE "^([^ @]+).*" "\\1" _sym "${l}")
    if(_sym AND _sym IN_LIST _forbidden AND NOT "${_source}:${_sym}" IN_LIST _pending)
      string(APPEND _found "  ${_source}: ${_sym}\n")
    endif()
  endforeach()
endforeach()
if(_found)
  message(FATAL_ERROR "the library's code imports elementary functions of the C library "
                      "(use detail/cr_math.h, detail/complex_product.h):\n${_found}")
endif()
if(_checked EQUAL 0)
  message(FATAL_ERROR "no object checked")
endif()
message(STATUS "${_checked} objects, none imports an elementary function of the C library")
