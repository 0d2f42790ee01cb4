# SPDX-License-Identifier: BSD-3-Clause
#
# The golden-output program calls every exported function: each name of
# tests/abi/exported_functions.txt is called in golden_hash.c. A new function
# of the library gets its calls (on fixed inputs, its results hashed) there.
#
#   cmake -DLIST=exported_functions.txt -DSOURCE=golden_hash.c -P check_every_function.cmake
foreach(v LIST SOURCE)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "check_every_function.cmake: ${v} is not set")
  endif()
endforeach()
file(STRINGS ${LIST} _functions REGEX "^[A-Za-z_][A-Za-z0-9_]*$")
file(READ ${SOURCE} _code)
set(_missing)
foreach(f ${_functions})
  if(NOT _code MATCHES "[^A-Za-z0-9_]${f}\\(")
    list(APPEND _missing ${f})
  endif()
endforeach()
list(LENGTH _functions _n)
if(_missing)
  string(REPLACE ";" "\n  " _list "${_missing}")
  message(FATAL_ERROR "golden_hash.c does not call:\n  ${_list}")
endif()
message(STATUS "golden_hash.c calls all ${_n} exported functions")
