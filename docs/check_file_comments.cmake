# SPDX-License-Identifier: BSD-3-Clause
# Doxygen documents the declarations of a header only when the header itself
# carries @file; without it an undocumented function would pass unseen. Fails
# for any public header (src/*.h) without a @file comment naming it.
#   cmake -DSRC_DIR=<repo>/src -P check_file_comments.cmake
file(GLOB headers "${SRC_DIR}/*.h")
set(missing "")
foreach(h IN LISTS headers)
  get_filename_component(name "${h}" NAME)
  file(STRINGS "${h}" lines REGEX "^ \\* @file ${name}$")
  if(NOT lines)
    string(APPEND missing "  ${name}\n")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "public headers without ' * @file NAME.h' in their first comment:\n${missing}")
endif()
