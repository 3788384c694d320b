# How the library is found by others: the CMake package (installed and in the
# build tree), the pkg-config file, and the install rules.

include(CMakePackageConfigHelpers)
set(OXICU_CONFIG_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/OxInstallCommonUtils)

configure_package_config_file(cmake/OxInstallCommonUtilsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OxInstallCommonUtilsConfig.cmake
  INSTALL_DESTINATION ${OXICU_CONFIG_DESTINATION})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OxInstallCommonUtilsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)

# The .pc file locates the prefix from its own directory, so an installed tree
# works wherever it is unpacked. Only an absolute libdir pins it to one place.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(OXICU_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(OXICU_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH pc_to_prefix "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(OXICU_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
  set(OXICU_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(OXICU_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(OXICU_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(cmake/OxInstallCommonUtils.pc.in ${PROJECT_BINARY_DIR}/OxInstallCommonUtils.pc @ONLY)

if(OXICU_INSTALL)
  install(TARGETS OxInstallCommonUtils EXPORT OxInstallCommonUtilsTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT OxInstallCommonUtilsTargets
    NAMESPACE OxInstallCommonUtils::
    DESTINATION ${OXICU_CONFIG_DESTINATION})
  install(FILES
    ${PROJECT_BINARY_DIR}/OxInstallCommonUtilsConfig.cmake
    ${PROJECT_BINARY_DIR}/OxInstallCommonUtilsConfigVersion.cmake
    DESTINATION ${OXICU_CONFIG_DESTINATION})
  install(FILES ${PROJECT_BINARY_DIR}/OxInstallCommonUtils.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  export(EXPORT OxInstallCommonUtilsTargets NAMESPACE OxInstallCommonUtils::
    FILE ${PROJECT_BINARY_DIR}/OxInstallCommonUtilsTargets.cmake)
else()
  # Without install rules there is no export set; the target is exported alone.
  export(TARGETS OxInstallCommonUtils NAMESPACE OxInstallCommonUtils::
    FILE ${PROJECT_BINARY_DIR}/OxInstallCommonUtilsTargets.cmake)
endif()
