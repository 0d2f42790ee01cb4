# SPDX-License-Identifier: BSD-3-Clause
#
# Configures, builds and runs tests/install/subproject (the project as a
# subproject of a consumer's tree) in WORK_DIR.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -DCMAKE_BUILD_TYPE=Release
          -DKREVLIN_SOURCE_DIR=${KREVLIN_SOURCE_DIR}
          -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the subproject consumer failed")
endif()
include(ProcessorCount)
ProcessorCount(jobs)
if(jobs GREATER 4)
  set(jobs 4)
elseif(jobs LESS 1)
  set(jobs 1)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --parallel ${jobs}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the subproject consumer failed:\n${out}")
endif()
execute_process(COMMAND ${WORK_DIR}/consumer RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^consumer ok")
  message(FATAL_ERROR "the consumer failed (${rc}): ${out}")
endif()
message(STATUS "${out}")
