# Shared helpers for the project's targets.

# The project's warnings (errors with MARROWLINK_WERROR) for everything it writes.
function(marrowlink_target target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${MARROWLINK_WARNINGS}>)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
endfunction()
