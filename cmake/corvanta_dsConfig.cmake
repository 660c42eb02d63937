# Gives the target corvanta_ds::corvanta_ds, which brings corvanta_ds::platform with it.
include(CMakeFindDependencyMacro)
find_dependency(Boost 1.74)
find_dependency(Threads)
include(${CMAKE_CURRENT_LIST_DIR}/corvanta_dsTargets.cmake)
