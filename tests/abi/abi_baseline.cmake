# SPDX-License-Identifier: BSD-3-Clause
# The ABI of libKrevlin.so against the baseline kept in the repository
# (tests/abi/libKrevlin.abi, written by abidw of libabigail).
#
#   cmake -DMODE=check  -DLIB=<libKrevlin.so> -DBASELINE=<file> -DABIDIFF=<abidiff> -P abi_baseline.cmake
#   cmake -DMODE=update -DLIB=<libKrevlin.so> -DBASELINE=<file> -DABIDW=<abidw> -DSOURCE_DIR=<top> -P abi_baseline.cmake
#
# check: abidiff of the baseline against the built library. Added functions
# are no change for a caller built against the baseline (--no-added-syms);
# every other difference (a removed or changed function, a record whose size,
# field offsets or field types changed, an enumerator changed) fails. The
# comparison covers only what the exported functions reach
# (--exported-interfaces-only), from the library's debug information.
#
# update: writes the baseline anew from the built library. Do this only for a
# deliberate change of the interface (a new function, or a new major version):
#   cmake --build --preset default --target abi-baseline
#   git diff tests/abi/libKrevlin.abi     # review: only the intended change
# The baseline carries no build paths, no source locations and no SONAME
# path, and its type ids are hashes, so that a rebuild elsewhere writes the
# same file.
if(MODE STREQUAL "check")
  execute_process(
    COMMAND ${ABIDIFF} --no-added-syms --exported-interfaces-only --fail-no-debug-info
            --no-show-locs ${BASELINE} ${LIB}
    OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  message("${_out}${_err}")
  if(NOT _rc EQUAL 0)
    if(_rc GREATER_EQUAL 8)
      set(_what "an incompatible change")
    elseif(_rc GREATER_EQUAL 4)
      set(_what "a change that may break callers")
    else()
      set(_what "an error of abidiff")
    endif()
    message(FATAL_ERROR "ABI check: ${_what} (abidiff status ${_rc}) against ${BASELINE}.\n"
      "If the change is deliberate, refresh the baseline as tests/abi/abi_baseline.cmake says.")
  endif()
  message(STATUS "ABI unchanged against ${BASELINE}")
elseif(MODE STREQUAL "update")
  set(_tmp ${BASELINE}.new)
  execute_process(
    COMMAND ${ABIDW} --no-corpus-path --no-comp-dir-path --no-show-locs --no-elf-needed
            --type-id-style hash --exported-interfaces-only --out-file ${_tmp} ${LIB}
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "abidw failed on ${LIB}")
  endif()
  # Translation units are named by their source path: keep it relative.
  file(READ ${_tmp} _txt)
  string(REPLACE "path='${SOURCE_DIR}/" "path='" _txt "${_txt}")
  file(WRITE ${BASELINE} "${_txt}")
  file(REMOVE ${_tmp})
  message(STATUS "ABI baseline written: ${BASELINE}")
else()
  message(FATAL_ERROR "MODE must be check or update")
endif()
