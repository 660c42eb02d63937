include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/corvanta_ds)

# libcorvanta_ds.so finds the platform beside itself, under any prefix.
set_target_properties(corvanta_ds PROPERTIES INSTALL_RPATH $ORIGIN)
install(TARGETS corvanta_ds corvanta_platform EXPORT corvanta_ds_targets)
install(DIRECTORY include/ platform/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/corvanta
  FILES_MATCHING PATTERN *.hpp PATTERN *.h)

install(EXPORT corvanta_ds_targets NAMESPACE corvanta_ds:: FILE corvanta_dsTargets.cmake DESTINATION ${package_dir})
write_basic_package_version_file(corvanta_dsConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/corvanta_dsConfig.cmake ${PROJECT_BINARY_DIR}/corvanta_dsConfigVersion.cmake
  DESTINATION ${package_dir})
