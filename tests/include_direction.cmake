# Checks the include direction of the code: each folder may include its own
# headers and those of the folders after it in
#   src/module -> src/ui -> src/commands -> src/host
# and the simulator its own and src/host's. So nothing under src includes the
# simulator, the tools or the tests, and the host's declarations include
# nothing of ours. Every include that breaks the rule is listed; any fails.
#   cmake -DSOURCE_DIR=<repository> -P include_direction.cmake
cmake_minimum_required(VERSION 3.25)

# folder, then the include prefixes it may use
set(rule_src/module "module;ui;commands;host")
set(rule_src/ui "ui;commands;host")
set(rule_src/commands "commands;host")
set(rule_src/host "host")
set(rule_sim "sim;host")

set(violations "")
foreach(folder src/module src/ui src/commands src/host sim)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.in")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
      string(REGEX MATCH "^[^/]*" prefix "${included}")
      if(NOT included MATCHES "/")
        set(prefix "")  # a bare name: found beside the file or anywhere on the path, so not allowed
      endif()
      list(FIND rule_${folder} "${prefix}" allowed)
      if(allowed EQUAL -1)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        string(APPEND violations "  ${shown} includes \"${included}\"\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes against the direction module -> ui -> commands -> host, sim -> host:\n${violations}")
endif()
message(STATUS "include direction: every include of src and sim follows module -> ui -> commands -> host, sim -> host")
