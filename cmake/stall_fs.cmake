# The tests' stalling pass-through file system (tests/support/stall_fs.c): a
# destination that stops answering, for the tests and the responsiveness rows
# of the benchmarks alike. Made once, where libfuse3 is there; included at
# file scope (enable_language may not be called from a function), it sets
# ARVENTO_STALL_FS when the target exists.
if(NOT TARGET stall_fs AND NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(FUSE3 IMPORTED_TARGET fuse3)
  endif()
  if(FUSE3_FOUND)
    enable_language(C)
    add_executable(stall_fs ${ARVENTO_ROOT}/tests/support/stall_fs.c)
    target_link_libraries(stall_fs PRIVATE PkgConfig::FUSE3)
    set_target_properties(stall_fs PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  endif()
endif()
if(TARGET stall_fs)
  set(ARVENTO_STALL_FS ON)
endif()
