# Common compiler settings for every target of the project.

find_program(TV_CCACHE ccache)
if(TV_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${TV_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${TV_CCACHE})
endif()

# Fixed-point and float results must be reproducible: no contraction into FMA,
# no fast-math anywhere.
add_compile_options(-ffp-contract=off -fno-fast-math)

set(TV_WARNINGS -Wall -Wextra -Wno-unused-parameter -Werror=format -Werror=format-security
    -Werror=address-of-packed-member -Werror=return-type)

if(TV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# tv_target_defaults(target): warnings and include roots for one of our targets.
function(tv_target_defaults target)
  target_compile_options(${target} PRIVATE ${TV_WARNINGS})
endfunction()

# tv_library(name SOURCES ... LINKS ...): one static library per subsystem group.
function(tv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PUBLIC_INCLUDES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  tv_target_defaults(${name})
  target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDES})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 8)
endfunction()
