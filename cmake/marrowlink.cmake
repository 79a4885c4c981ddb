# Shared helpers for the project's targets.

# The project's warnings (errors with MARROWLINK_WERROR) for everything it writes.
function(marrowlink_target target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${MARROWLINK_WARNINGS}>)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
endfunction()

# The Windows DLL as shipped, made in a build tree of its own (DIR) with the
# win32-thread compilers: the module target alone, written to DIR/Marrowlink.p,
# or to OUTPUT_DIR/Marrowlink.p when given, with its link map beside it.
function(marrowlink_windows_module name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "OUTPUT_DIR" "")
  set(output_dir ${dir})
  if(arg_OUTPUT_DIR)
    set(output_dir ${arg_OUTPUT_DIR})
  endif()
  set(launcher "")
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(build_command $(MAKE) -C ${dir} marrowlink_module)  # shares the parent's job slots
  else()
    set(build_command ${CMAKE_COMMAND} --build ${dir} --target marrowlink_module)
  endif()
  include(ExternalProject)
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/i686-w64-mingw32-win32.cmake
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DMARROWLINK_TESTS=OFF -DMARROWLINK_BENCH=OFF
               -DMARROWLINK_MODULE_DIR=${output_dir} -DMARROWLINK_WERROR=${MARROWLINK_WERROR} ${launcher}
    BUILD_COMMAND ${build_command}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${output_dir}/Marrowlink.p ${output_dir}/Marrowlink.map)
endfunction()
