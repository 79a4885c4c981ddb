# One fixed-budget fuzz run that gives the same answer twice: a fresh scratch
# corpus (so that no earlier run changes what this one tries), the committed
# corpora read after it, and, where the machine allows it, address-space
# randomisation off (the fuzzers' coverage counts depend on where the heap
# lies). Anything found is written to WORK/findings.
#   cmake -DFUZZER=<program> -DWORK=<folder> -DARGUMENTS=<a;b> -DCORPUS=<dir;dir> -P run_fuzzer.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}/corpus")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/findings")

set(fixed_addresses "")
find_program(SETARCH setarch)
if(SETARCH)
  execute_process(COMMAND "${SETARCH}" -R true RESULT_VARIABLE setarch_result OUTPUT_QUIET ERROR_QUIET)
  if(setarch_result EQUAL 0)
    set(fixed_addresses "${SETARCH}" -R)
  endif()
endif()
if(NOT fixed_addresses)
  message(WARNING "setarch -R is not available: this run's coverage may differ from run to run")
endif()

execute_process(COMMAND ${fixed_addresses} "${FUZZER}" ${ARGUMENTS} "-artifact_prefix=${WORK}/findings/"
                        "${WORK}/corpus" ${CORPUS}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (exit ${result}); the input is in ${WORK}/findings")
endif()
