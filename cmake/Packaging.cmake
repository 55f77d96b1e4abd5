# The Debian package (cpack -G DEB in build/linux): the program with its web
# extension, modules, outside libraries and an app below /usr/lib/<name>, a
# launcher on the PATH, a desktop entry and an icon. Another app is packaged
# by the same recipe with these options (scripts/package-app wraps them).
set(QOR_PACKAGE_NAME "qor-shell" CACHE STRING "Debian package name, launcher and icon name")
set(QOR_APP_DIR "${PROJECT_SOURCE_DIR}/app" CACHE PATH "Folder with shell.ini and packages/")
set(QOR_APP_TITLE "Qor Shell Demo" CACHE STRING "Name of the desktop entry")
set(QOR_APP_ICON "${PROJECT_SOURCE_DIR}/packaging/linux/qor-shell.png" CACHE FILEPATH "PNG icon, 64x64")
set(QOR_VERSION "${PROJECT_VERSION}" CACHE STRING "Package version")
set(QOR_PACKAGE_MODULES "caddo;setting;vistel" CACHE STRING "Shipped modules to include")
set(QOR_PACKAGE_DESCRIPTION "" CACHE STRING "One line describing the app")
set(QOR_PACKAGE_MAINTAINER "Qor Shell developers <developers@qorshell.invalid>" CACHE STRING "Name <address>")

set(libdir lib/${QOR_PACKAGE_NAME})
set(docdir share/doc/${QOR_PACKAGE_NAME})
set(staging ${CMAKE_BINARY_DIR}/package)

install(TARGETS shell RUNTIME DESTINATION ${libdir} COMPONENT program)
install(TARGETS qor_web_extension LIBRARY DESTINATION ${libdir}/webkit-extensions COMPONENT program)
# The outside libraries go with the modules that load them.
set(companions)
if(caddo IN_LIST QOR_PACKAGE_MODULES)
  list(APPEND companions quicksfs data)
endif()
if(setting IN_LIST QOR_PACKAGE_MODULES)
  list(APPEND companions check_audio)
endif()
if(QOR_PACKAGE_MODULES)
  install(TARGETS ${QOR_PACKAGE_MODULES} LIBRARY DESTINATION ${libdir}/plugins COMPONENT program)
endif()
if(companions)
  install(TARGETS ${companions} LIBRARY DESTINATION ${libdir} COMPONENT program)
endif()
install(DIRECTORY ${QOR_APP_DIR}/ DESTINATION ${libdir} COMPONENT program PATTERN "logs" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/docs/qor-shell.d.ts ${PROJECT_SOURCE_DIR}/docs/qor-shell.js DESTINATION ${libdir}
        COMPONENT program)

configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/launcher.in ${staging}/${QOR_PACKAGE_NAME} @ONLY)
install(PROGRAMS ${staging}/${QOR_PACKAGE_NAME} DESTINATION bin COMPONENT program)
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/app.desktop.in ${staging}/${QOR_PACKAGE_NAME}.desktop @ONLY)
install(FILES ${staging}/${QOR_PACKAGE_NAME}.desktop DESTINATION share/applications COMPONENT program)
install(FILES ${QOR_APP_ICON} DESTINATION share/icons/hicolor/64x64/apps RENAME ${QOR_PACKAGE_NAME}.png
        COMPONENT program)
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/changelog.in ${staging}/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${staging}/changelog)
install(FILES ${staging}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/linux/copyright DESTINATION ${docdir}
        COMPONENT program)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QOR_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${QOR_VERSION})
set(CPACK_PACKAGE_CONTACT "${QOR_PACKAGE_MAINTAINER}")
if(QOR_PACKAGE_DESCRIPTION)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QOR_PACKAGE_DESCRIPTION}")
else()
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QOR_APP_TITLE}: a web application with native modules")
endif()
set(CPACK_PACKAGE_DESCRIPTION "Qor Shell shows a web application in a window of its own and lets its
pages call native modules: files, packages, encryption, system facts and
recording checks.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${QOR_PROGRAM_DIR})
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
include(CPack)
