# Checks the include direction of the code: each folder may include its own
# headers and those of the folders after it in
#   src/module -> src/ui -> src/commands -> src/host
# LightWave's file formats (formats) include only themselves and the standard
# library; the Layout stand-in (sim) its own, the formats' and src/host's; the
# tools and the benchmarks the stand-in, the formats and the module's
# headers, and their own headers by bare name, never the tests. So nothing
# under src includes the stand-in, the formats, the tools or the tests, the
# formats know nothing of the stand-in, and the host's declarations include
# nothing of ours. Every include that breaks the rule is listed; any fails.
#   cmake -DSOURCE_DIR=<repository> -P include_direction.cmake
cmake_minimum_required(VERSION 3.25)

# folder, then the include prefixes it may use ("" for a bare name)
set(rule_src/module "module;ui;commands;host")
set(rule_src/ui "ui;commands;host")
set(rule_src/commands "commands;host")
set(rule_src/host "host")
set(rule_formats "formats")
set(rule_sim "sim;formats;host")
set(rule_tools ";sim;formats;ui;commands;host")
set(rule_bench ";sim;formats;ui;commands;host")

set(violations "")
foreach(folder src/module src/ui src/commands src/host formats sim tools bench)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.in")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
      string(REGEX MATCH "^[^/]*" prefix "${included}")
      if(NOT included MATCHES "/")
        set(prefix "")  # a bare name: found beside the file or anywhere on the path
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
  message(FATAL_ERROR "includes against the direction module -> ui -> commands -> host, formats -> formats only, "
                      "sim -> formats and host, tools and bench -> sim, formats and src (never tests):\n${violations}")
endif()
message(STATUS "include direction: src follows module -> ui -> commands -> host; formats include only formats; "
               "sim includes formats and host; tools and bench include sim, formats and src, never tests")
