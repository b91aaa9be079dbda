# The zip a Windows host's developers take (make windows-package): bin/ with
# tandrelxml.dll, tandrel-xml.exe and the managed assembly beside the DLL,
# lib/ with the import and static libraries and the CMake package,
# include/tandrelxml/, and README-windows.txt.

# The managed assembly, compiled by Mono's C# compiler for the 4.x profile
# that a .NET Framework 4.7.1 host loads (as dotnet/run builds it).
find_program(TANDREL_MCS mcs)
if(TANDREL_MCS)
  file(GLOB managed_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dotnet/Tessaly.Corvane.Utilities/*.cs)
  set(managed_assembly ${CMAKE_BINARY_DIR}/dotnet/Tessaly.Corvane.Utilities.dll)
  add_custom_command(OUTPUT ${managed_assembly}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dotnet
    COMMAND ${TANDREL_MCS} -nologo -warn:4 -warnaserror+ -optimize+ -target:library -unsafe
            -out:${managed_assembly} ${managed_sources}
    DEPENDS ${managed_sources}
    COMMENT "Compiling the managed assembly Tessaly.Corvane.Utilities.dll")
  add_custom_target(tandrelxml-managed DEPENDS ${managed_assembly})
  # The host loads the DLL from the assembly's own folder.
  install(FILES ${managed_assembly} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
else()
  add_custom_target(tandrelxml-managed
    COMMAND ${CMAKE_COMMAND} -E echo "the managed assembly needs Mono's mcs (mono-mcs)"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/cmake/windows/README-windows.txt DESTINATION . COMPONENT Runtime)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tandrelxml)
set(CPACK_PACKAGE_VENDOR Tessaly)
set(CPACK_PACKAGE_FILE_NAME tandrelxml-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
