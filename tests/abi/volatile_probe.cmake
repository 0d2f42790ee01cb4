# SPDX-License-Identifier: BSD-3-Clause
# The volatile fields of the waveform records are volatile: for each of them
# a plain pointer to the field must fail to compile as C99 with -Werror
# (the qualifier would be discarded), while a pointer to volatile compiles.
# record_layout.c proves the other fields plain and every field's type.
#
#   cmake -DCC=<c compiler> -DSOURCE=<volatile_probe.c> -DINCLUDES="<dir>;<dir>" -P volatile_probe.cmake
set(_probes
  "ORVIK_struc_RFWaveform:chId:uint32_t"
  "ORVIK_struc_RFWaveform:valid:uint16_t"
  "ORVIK_struc_RFWaveform:avgStartTime_ns:double"
  "ORVIK_struc_RFWaveform:avgTime_ns:double"
  "ORVIK_struc_RFWaveform:ampScale:double"
  "ORVIK_struc_RFWaveform:phaOffset_deg:double"
  "ORVIK_struc_RFWaveform:avgDataI:double"
  "ORVIK_struc_RFWaveform:avgDataQ:double"
  "ORVIK_struc_RFWaveform:avgDataAmp:double"
  "ORVIK_struc_RFWaveform:avgDataPha_deg:double"
  "ORVIK_struc_analogWaveform:chId:uint32_t"
  "ORVIK_struc_analogWaveform:avgStartTime_ns:double"
  "ORVIK_struc_analogWaveform:avgTime_ns:double"
  "ORVIK_struc_analogWaveform:ampScale:double"
  "ORVIK_struc_analogWaveform:avgData:double")

set(_inc "")
foreach(_d ${INCLUDES})
  list(APPEND _inc "-I${_d}")
endforeach()
set(_flags -std=c99 -Wall -Wextra -pedantic -Werror -fsyntax-only)

set(_fail 0)
foreach(_p ${_probes})
  string(REPLACE ":" ";" _parts "${_p}")
  list(GET _parts 0 _rec)
  list(GET _parts 1 _field)
  list(GET _parts 2 _type)
  set(_defs -DPROBE_RECORD=${_rec} -DPROBE_FIELD=${_field} -DPROBE_TYPE=${_type})
  execute_process(COMMAND ${CC} ${_flags} ${_inc} ${_defs} -DPROBE_QUALIFIER=volatile ${SOURCE}
                  OUTPUT_VARIABLE _o ERROR_VARIABLE _e RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(SEND_ERROR "${_rec}.${_field}: a pointer to volatile ${_type} does not compile:\n${_e}")
    set(_fail 1)
    continue()
  endif()
  execute_process(COMMAND ${CC} ${_flags} ${_inc} ${_defs} -DPROBE_QUALIFIER= ${SOURCE}
                  OUTPUT_VARIABLE _o ERROR_VARIABLE _e RESULT_VARIABLE _rc)
  if(_rc EQUAL 0)
    message(SEND_ERROR "${_rec}.${_field} is not volatile: a plain ${_type} pointer to it compiles")
    set(_fail 1)
  elseif(NOT _e MATCHES "volatile")
    message(SEND_ERROR "${_rec}.${_field}: the plain pointer fails for another reason:\n${_e}")
    set(_fail 1)
  endif()
endforeach()
list(LENGTH _probes _n)
if(_fail)
  message(FATAL_ERROR "volatile field check failed")
endif()
message(STATUS "${_n} volatile fields checked")
