# One fixed-budget fuzz run: a fresh scratch corpus (so that no earlier run
# changes what this one tries), the committed corpora read after it, and
# anything found written to WORK/findings.
#   cmake -DFUZZER=<program> -DWORK=<folder> -DARGUMENTS=<a;b> -DCORPUS=<dir;dir> -P run_fuzzer.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}/corpus")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/findings")
execute_process(COMMAND "${FUZZER}" ${ARGUMENTS} "-artifact_prefix=${WORK}/findings/" "${WORK}/corpus" ${CORPUS}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (exit ${result}); the input is in ${WORK}/findings")
endif()
