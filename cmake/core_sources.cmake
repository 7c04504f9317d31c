# The Qt-free core library, defined once for every build that needs it: the
# main build and the fuzz targets (tests/fuzz, its own project built with
# clang) both include this file, so a source added to the core is compiled
# into both without a second list to keep in step.
#
#   arvento_add_core(<target>)   a static library of the core sources for the
#                                platform being built, with its include
#                                directory and system libraries.

cmake_path(SET ARVENTO_ROOT NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/..")

# Nothing here may include or link Qt; the core test binary links this library
# alone, so a Qt reference fails the build.
file(GLOB ARVENTO_CORE_SOURCES CONFIGURE_DEPENDS
  ${ARVENTO_ROOT}/src/platform/*.cpp ${ARVENTO_ROOT}/src/sets/*.cpp ${ARVENTO_ROOT}/src/scan/*.cpp
  ${ARVENTO_ROOT}/src/status/*.cpp ${ARVENTO_ROOT}/src/run/*.cpp
  ${ARVENTO_ROOT}/src/present/*.cpp)
if(WIN32)
  list(FILTER ARVENTO_CORE_SOURCES EXCLUDE REGEX "_posix\\.cpp$")
else()
  list(FILTER ARVENTO_CORE_SOURCES EXCLUDE REGEX "_win\\.cpp$")
endif()

find_package(Threads REQUIRED)

function(arvento_add_core target)
  add_library(${target} STATIC ${ARVENTO_CORE_SOURCES})
  target_include_directories(${target} PUBLIC ${ARVENTO_ROOT}/src)
  target_link_libraries(${target} PUBLIC Threads::Threads)
  if(WIN32)
    # The system's random source and GUID maker; the native calls that open
    # a name inside a folder held open.
    target_link_libraries(${target} PUBLIC bcrypt ole32 ntdll)
  endif()
endfunction()
