# The release archive of the Windows build: the `package` target makes
# Marrowlink-<version>-win32.zip at the top of the build tree, holding the
# shipped Marrowlink.p, the batch tool marrowlink-sim.exe beside it (stripped
# of its debugging information), the install guide for animators and the
# licence, the two texts with Windows line ends. The tool links only the C++
# compiler's own runtime (libstdc++, libgcc, winpthread), whose notices
# NOTICES.txt carries.
set(package_texts ${PROJECT_BINARY_DIR}/package-texts)
configure_file(${PROJECT_SOURCE_DIR}/packaging/INSTALL.txt ${package_texts}/INSTALL.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${package_texts}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/packaging/NOTICES.txt ${package_texts}/NOTICES.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${MARROWLINK_MODULE_FILE} ${package_texts}/INSTALL.txt ${package_texts}/LICENSE.txt
              ${package_texts}/NOTICES.txt DESTINATION .)
install(TARGETS marrowlink-sim RUNTIME DESTINATION .)
set(CPACK_STRIP_FILES TRUE)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Marrowlink)
set(CPACK_PACKAGE_VENDOR "the Marrowlink authors")
set(CPACK_PACKAGE_FILE_NAME Marrowlink-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)  # unpacks into a folder of its own
include(CPack)
