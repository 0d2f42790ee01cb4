# SPDX-License-Identifier: BSD-3-Clause
#
# The shared object takes no elementary function from the C library (nor
# libgcc's complex multiplication and division, whose code the compiler of
# libgcc may contract into fused multiply-adds): the library computes atan, sin, exp,
# log, hypot ... itself, correctly rounded, so that its results do not depend
# on the C library or the processor it picks its code for. Only functions whose
# result is exact or correctly rounded everywhere may be imported: sqrt, fabs,
# floor, ceil, trunc, round, fmod, remainder, frexp, ldexp, fmax, fmin,
# copysign, nextafter and the like. The imports depend on the compiler as well:
# for std::arg of a complex value GCC calls atan2, clang carg.
#
#   cmake -DNM=nm -DLIB=libKrevlin.so -P check_imports.cmake
foreach(v NM LIB)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "check_imports.cmake: ${v} is not set")
  endif()
endforeach()
execute_process(COMMAND ${NM} -D --undefined-only ${LIB}
                OUTPUT_VARIABLE _out RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]+" _lines "${_out}")

# The real functions (and their float, long double and _finite forms), their
# complex counterparts, and libgcc's complex products and quotients.
set(_real "(__)?(a?(sin|cos|tan)h?|atan2|sincos|exp|exp2|exp10|expm1|log|log2|log10|log1p|pow|cbrt|hypot|erfc?|lgamma|lgamma_r|tgamma|[jy][01n])[fl]?(_finite)?")
set(_complex "c(abs|arg|exp|log|log10|pow|sqrt|proj|a?(sin|cos|tan)h?)[fl]?")
set(_libgcc "__(mul|div)[sdxt]c3")
set(_offending)
foreach(l ${_lines})
  string(REGEX REPLACE "^.*[ \t]([^ \t]+)$" "\\1" _sym "${l}")
  string(REGEX REPLACE "@.*$" "" _name "${_sym}")
  if(_name MATCHES "^(${_real}|${_complex}|${_libgcc})$")
    list(APPEND _offending ${_sym})
  endif()
endforeach()
if(_offending)
  list(SORT _offending)
  string(REPLACE ";" "\n  " _list "${_offending}")
  message(FATAL_ERROR "${LIB} takes elementary functions from the C library:\n  ${_list}")
endif()
message(STATUS "${LIB} takes no elementary function from the C library")
