# SPDX-License-Identifier: BSD-3-Clause
# Every source, header, script and build file of the project names its
# license in an SPDX line among its first three lines:
#   SPDX-License-Identifier: BSD-3-Clause
# Data (JSON, CSV, binary captures, fuzz seeds, the ABI baseline), prose
# (Markdown) and files whose format has no comments (the Debian changelog and
# copyright templates) carry none.
#
#   cmake -DSOURCE_DIR=<top> -P check_license_headers.cmake
cmake_minimum_required(VERSION 3.18)

set(_patterns
  *.c *.h *.cpp *.inc *.map *.in *.py *.sh *.cmake *.toml *.supp *.db *.dbd *.cmd *.mk
  *.h2m CMakeLists.txt Makefile run .gitignore triggers postinst postrm)
set(_files "")
# In a git checkout, the files git tracks and the new ones it does not ignore
# (so that nothing generated in the tree is taken for a source); elsewhere
# (an unpacked release) every file below the top.
find_program(_git git)
set(_from_git OFF)
if(_git AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${_git} -C ${SOURCE_DIR} ls-files --cached --others --exclude-standard
                  OUTPUT_VARIABLE _listed RESULT_VARIABLE _rc ERROR_QUIET)
  if(_rc EQUAL 0)
    set(_from_git ON)
    string(REPLACE "\n" ";" _listed "${_listed}")
    foreach(f IN LISTS _listed)
      get_filename_component(_name "${f}" NAME)
      foreach(p IN LISTS _patterns)
        string(REPLACE "." "\\." _re "${p}")
        string(REPLACE "*" ".*" _re "${_re}")
        if(_name MATCHES "^${_re}$" OR f MATCHES "^epics/configure/")
          list(APPEND _files "${f}")
          break()
        endif()
      endforeach()
    endforeach()
  endif()
endif()
if(NOT _from_git)
  foreach(p IN LISTS _patterns)
    file(GLOB_RECURSE _found LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${p})
    list(APPEND _files ${_found})
  endforeach()
  file(GLOB_RECURSE _epics_config LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/epics/configure/*)
  list(APPEND _files ${_epics_config})
endif()
list(REMOVE_DUPLICATES _files)
list(SORT _files)

set(_missing "")
set(_count 0)
foreach(f IN LISTS _files)
  # Build trees, installed or generated copies and fuzz seeds are not sources.
  if(f MATCHES "^(build|\\.git)/|/build/|^fuzz/corpus/|/data/[^/]*\\.(txt|csv|bin|json|npy)$|/__pycache__/|(^|/)\\.pytest_cache/|/O\\.|/(bin|lib|db|dbd|include)/|RELEASE\\.local$|CONFIG_SITE\\.local$|\\.egg-info/|^cmake/debian/changelog\\.in$")
    continue()
  endif()
  math(EXPR _count "${_count} + 1")
  file(STRINGS ${SOURCE_DIR}/${f} _head LIMIT_COUNT 3)
  string(FIND "${_head}" "SPDX-License-Identifier: BSD-3-Clause" _at)
  if(_at EQUAL -1)
    list(APPEND _missing ${f})
  endif()
endforeach()
if(_missing)
  list(JOIN _missing "\n  " _list)
  message(FATAL_ERROR "no SPDX-License-Identifier line in the first three lines of:\n  ${_list}")
endif()
message(STATUS "${_count} files name their license (SPDX-License-Identifier: BSD-3-Clause)")
