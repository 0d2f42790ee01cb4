# SPDX-License-Identifier: BSD-3-Clause
#
# Writes krevlin/_constants.py from the numeric macros of the library's
# headers: every KREV_ macro whose value is a number (the recommended values,
# the fits' thresholds), and the record size ORVIK_WF_POINT_NUM_MAX. The
# Python package carries them as a module, so that they are defined once, in
# the headers. Included by python/CMakeLists.txt with
#   krevlin_generate_constants(<source dir of the headers> <output file>)
# at configure time; the configure step runs again when a header changes.

function(krevlin_generate_constants include_dir output)
  file(GLOB _headers RELATIVE ${include_dir} ${include_dir}/KREV_*.h)
  list(APPEND _headers Orvik_signalProcess.h)
  list(SORT _headers)
  set(_text "# SPDX-License-Identifier: BSD-3-Clause\n")
  string(APPEND _text "\"\"\"The numeric macros of the library's headers, as Python constants.\n\n")
  string(APPEND _text "Generated from the headers by python/generate_constants.cmake at configure\n")
  string(APPEND _text "time (the build tree's python/krevlin/_constants.py); this committed copy is\n")
  string(APPEND _text "the one the package carries, and a test proves it equal to the generated one.\n")
  string(APPEND _text "Do not edit: change the header and copy the generated file here.\n\"\"\"\n")
  set(_number "[-+]?[0-9][0-9.]*([eE][-+]?[0-9]+)?")
  foreach(_header IN LISTS _headers)
    file(STRINGS ${include_dir}/${_header} _lines REGEX "^#define[ \t]+[A-Z]")
    set(_names "")
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "^#define[ \t]+((KREV_|ORVIK_WF_POINT_NUM_MAX)[A-Za-z0-9_]*)[ \t]+\\(?(${_number})\\)?[ \t]*(/[*/].*)?$")
        string(APPEND _names "${CMAKE_MATCH_1} = ${CMAKE_MATCH_3}\n")
      endif()
    endforeach()
    if(_names)
      string(APPEND _text "\n# ${_header}\n${_names}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${include_dir}/${_header})
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${include_dir})
  file(WRITE ${output}.tmp "${_text}")
  configure_file(${output}.tmp ${output} COPYONLY)
endfunction()
