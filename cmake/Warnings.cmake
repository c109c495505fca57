# The warnings every target of the project is compiled with: each target links qm_warnings.
# They are errors only where CMAKE_COMPILE_WARNING_AS_ERROR is on (the dev and CI presets), so
# that a newer compiler with new warnings does not break a packager's build.
add_library(qm_warnings INTERFACE)
target_compile_options(qm_warnings INTERFACE -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion
                                              -pedantic)
# g++ 12 warns falsely of overlapping copies in `"text" + std::string(...)` when it optimises
# without LTO (GCC bug 105329), so that check waits for g++ 13.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(qm_warnings INTERFACE -Wno-restrict)
endif()

# Fails the configure step when a target that compiles code does not link qm_warnings, so that
# a new target cannot go without them unnoticed.
function(quarrymark_check_warnings directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if(NOT qm_warnings IN_LIST libraries)
        message(FATAL_ERROR "${target} (${directory}) does not link qm_warnings")
      endif()
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    quarrymark_check_warnings(${subdirectory})
  endforeach()
endfunction()
