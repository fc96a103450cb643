# What `cmake --install <build> --prefix P` puts where. The programs look for
# each other and for the effect file in their own folder (the target of
# /proc/self/exe), so the three stay together in one private folder; bin/
# holds only a link to Quorvan, which that lookup follows back.
#
#   P/lib/quorvan/Quorvan, QVFrmServer, vudazuz.dat
#   P/bin/Quorvan -> ../lib/quorvan/Quorvan
#   P/share/applications/Quorvan.desktop
#   P/share/icons/hicolor/{16x16,32x32}/apps/Quorvan.png
set(QV_INSTALL_PROGRAM_DIR lib/quorvan)
set(QV_INSTALL_BIN_DIR bin)

install(TARGETS Quorvan QVFrmServer RUNTIME DESTINATION ${QV_INSTALL_PROGRAM_DIR})
install(FILES ${QV_BIN_DIR}/vudazuz.dat DESTINATION ${QV_INSTALL_PROGRAM_DIR})

set(link_dir ${CMAKE_BINARY_DIR}/install-links)
file(RELATIVE_PATH link_target /${QV_INSTALL_BIN_DIR} /${QV_INSTALL_PROGRAM_DIR}/Quorvan)
file(MAKE_DIRECTORY ${link_dir})
file(CREATE_LINK ${link_target} ${link_dir}/Quorvan SYMBOLIC)
install(FILES ${link_dir}/Quorvan DESTINATION ${QV_INSTALL_BIN_DIR})

# The icon is the program's own window icon, as the build draws it.
get_directory_property(pictures DIRECTORY ${CMAKE_SOURCE_DIR}/app/res DEFINITION QV_PICTURES_DIR)
foreach(size 16 32)
  install(FILES ${pictures}/app${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME Quorvan.png)
endforeach()

# The entry names the installed program by its full path, which is known only
# when installing (--prefix), so it is written then.
install(CODE "
  set(QV_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/app/res/Quorvan.desktop.in\")
  set(QV_DESKTOP_PROGRAM \"${QV_INSTALL_BIN_DIR}/Quorvan\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/QvDesktopEntry.cmake\")
")
