# The installed game (docs/files.md): `cmake --install <build> --prefix <prefix>` lays
# out the programs in <prefix>/bin, the shared libraries in <prefix>/lib/fernwold with
# the plug-ins in its lib/, the data in <prefix>/share/fernwold, and the desktop's menu
# entry, icons and AppStream metadata under <prefix>/share. Nothing installed names
# an absolute path: the programs find the rest from their own folder, through run
# paths and folders relative to it, so a prefix copied elsewhere still runs.
include(GNUInstallDirs)

set(FERNWOLD_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/fernwold)
set(FERNWOLD_INSTALL_PLUGINDIR ${FERNWOLD_INSTALL_LIBDIR}/lib)
set(FERNWOLD_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/fernwold)
# The desktop's name of the game: its menu entry, icon and metadata.
set(FERNWOLD_APP_ID com.tzksoftware.fernwold)
# The icon in the icon theme's sizes, made at build time (data/CMakeLists.txt):
# hicolor/<size>x<size>/apps/<app id>.png below this folder.
set(FERNWOLD_ICON_DIR ${CMAKE_BINARY_DIR}/gen/icons)

# The library and data folders seen from the programs' folder, for the platform layer
# (platform/user_dirs.h) and the programs' run path.
file(RELATIVE_PATH FERNWOLD_LIBRARIES_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_PREFIX}/${FERNWOLD_INSTALL_LIBDIR})
file(RELATIVE_PATH FERNWOLD_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_PREFIX}/${FERNWOLD_INSTALL_DATADIR})

# The rules, once every target exists.
function(fernwold_install_rules)
  # Run paths: each module finds the shared libraries from its own place.
  set_target_properties(fernwold launcher PROPERTIES INSTALL_RPATH "$ORIGIN/${FERNWOLD_LIBRARIES_FROM_BIN}")
  set(libraries qrnplatform qrncore qrnshared visbase sonbase ctlbase)
  set(plugins gl loaders inpdev snddev)
  set_target_properties(${libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
  set_target_properties(${plugins} PROPERTIES INSTALL_RPATH "$ORIGIN/..")

  install(TARGETS fernwold launcher RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS ${libraries} LIBRARY DESTINATION ${FERNWOLD_INSTALL_LIBDIR})
  install(TARGETS ${plugins} LIBRARY DESTINATION ${FERNWOLD_INSTALL_PLUGINDIR})

  install(FILES ${FERNWOLD_BIN}/base.tzk
    ${PROJECT_SOURCE_DIR}/data/launcher/specs.settings
    ${PROJECT_SOURCE_DIR}/data/launcher/quality0.cfg
    ${PROJECT_SOURCE_DIR}/data/launcher/quality1.cfg
    ${PROJECT_SOURCE_DIR}/data/launcher/quality2.cfg
    DESTINATION ${FERNWOLD_INSTALL_DATADIR})

  set(desktop ${PROJECT_SOURCE_DIR}/data/desktop)
  install(FILES ${desktop}/${FERNWOLD_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${desktop}/${FERNWOLD_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(DIRECTORY ${FERNWOLD_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endfunction()
