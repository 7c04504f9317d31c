# The platform layer and the test support keep a *_posix.cpp beside a
# *_win.cpp; a build compiles the half for the system it builds for.
#
#   arvento_platform_sources(<list variable>)   drops the other system's
#                                               half from the list, in place
include_guard(GLOBAL)

function(arvento_platform_sources list)
  if(WIN32)
    list(FILTER ${list} EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER ${list} EXCLUDE REGEX "_win\\.cpp$")
  endif()
  set(${list} ${${list}} PARENT_SCOPE)
endfunction()
