# SPDX-License-Identifier: BSD-3-Clause
#
# The library for another processor family, with a cross compiler: every
# source of src/ compiled and linked into a shared object with the library's
# own options (so every kernel's table holds the rows that family has: on
# aarch64 the baseline alone), then its machine code searched for fused
# multiply-adds, which -ffp-contract=off must keep out there as on x86-64.
#
#   cmake -DCXX=... -DOBJDUMP=... -DSOURCES=a.cpp;b.cpp -DINCLUDES=dir;dir
#         -DFLAGS=... -DMAP=libKrevlin.map -DOUT=dir -DFUSED=regex -P cross_compile.cmake
foreach(v CXX OBJDUMP SOURCES INCLUDES MAP OUT FUSED)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "cross_compile.cmake: ${v} is not set")
  endif()
endforeach()

set(_includes)
foreach(d ${INCLUDES})
  list(APPEND _includes -I${d})
endforeach()
file(MAKE_DIRECTORY ${OUT})
set(_lib ${OUT}/libKrevlin.so)
execute_process(
  COMMAND ${CXX} -std=c++17 -O2 -fPIC -fvisibility=hidden -fvisibility-inlines-hidden
          ${FLAGS} -ffp-contract=off -fno-fast-math -fno-exceptions -fno-rtti
          -DKREVLIN_BUILDING_LIBRARY ${_includes} -shared -Wl,--version-script=${MAP}
          -Wl,--no-undefined ${SOURCES} -lm -o ${_lib}
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "the library does not build with ${CXX}")
endif()

execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${_lib}
                OUTPUT_VARIABLE _code RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0 OR _code STREQUAL "")
  message(FATAL_ERROR "${OBJDUMP} could not read ${_lib}")
endif()
string(REGEX MATCH "[^\n]*[ \t](${FUSED})[ \t][^\n]*" _fused "${_code}")
if(_fused)
  message(FATAL_ERROR "a fused multiply-add in the library built with ${CXX}:\n${_fused}")
endif()
message(STATUS "the library builds with ${CXX}, without a fused multiply-add")
