# SPDX-License-Identifier: BSD-3-Clause
#
# Writes the Debian symbols file of libkrevlin1 from the built library:
# every exported function with the release of its version node
# (name@KREVLIN_X.Y -> X.Y.0), so that dpkg-shlibdeps gives a program the
# oldest libkrevlin1 that has every function it calls.
#   cmake -DNM=nm -DLIB=libKrevlin.so.1 -DOUT=symbols -P make_symbols.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIB}
                OUTPUT_VARIABLE nm_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIB}")
endif()
string(REPLACE "\n" ";" lines "${nm_out}")
set(entries "")
foreach(line IN LISTS lines)
  # The version nodes themselves ("KREVLIN_1.0", or "KREVLIN_1.0@@KREVLIN_1.0"
  # as some linkers write them).
  if(line MATCHES "^[0-9a-fA-F]+ A (KREVLIN_([0-9]+)\\.([0-9]+))(@@?KREVLIN_[0-9]+\\.[0-9]+)?$")
    list(APPEND entries " ${CMAKE_MATCH_1}@${CMAKE_MATCH_1} ${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.0")
  elseif(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([A-Za-z_][A-Za-z0-9_]*)@@?(KREVLIN_([0-9]+)\\.([0-9]+))$")
    list(APPEND entries " ${CMAKE_MATCH_1}@${CMAKE_MATCH_2} ${CMAKE_MATCH_3}.${CMAKE_MATCH_4}.0")
  elseif(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ")
    message(FATAL_ERROR "an exported symbol without a KREVLIN_ version node: ${line}")
  endif()
endforeach()
list(SORT entries)
string(REPLACE ";" "\n" body "${entries}")
file(WRITE ${OUT} "libKrevlin.so.1 libkrevlin1 #MINVER#\n* Build-Depends-Package: libkrevlin-dev\n${body}\n")
