# Per-user install: the program keeps its set file beside the executable, so it
# goes into a folder of its own that the user can write (opt/arvento under the
# prefix, by default ~/.local), and the desktop files into the data directory
# (share under the prefix, the XDG data home ~/.local/share). scripts/install.sh
# chooses the places; either directory may be given as an absolute path.
set(ARVENTO_APP_ID org.arvento.Arvento)
set(ARVENTO_INSTALL_APPDIR opt/arvento CACHE STRING
  "Folder of the installed program and its set file (relative to the prefix, or absolute)")
set(ARVENTO_INSTALL_DATADIR share CACHE STRING
  "Data directory for the desktop entry, icon and metainfo (relative to the prefix, or absolute)")

install(TARGETS arvento RUNTIME DESTINATION ${ARVENTO_INSTALL_APPDIR})
# The window icon's own file, under the application's id.
install(FILES resources/images/app_icon.svg
  DESTINATION ${ARVENTO_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${ARVENTO_APP_ID}.svg)
install(FILES resources/desktop/${ARVENTO_APP_ID}.metainfo.xml
  DESTINATION ${ARVENTO_INSTALL_DATADIR}/metainfo)
# The desktop entry names the program by its absolute path, known only when
# installing (cmake --install --prefix), so it is written then. The values are
# handed over as escaped CMake text: a folder name must not become code.
function(arvento_cmake_text out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "$" "\\$" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()
arvento_cmake_text(appdir "${ARVENTO_INSTALL_APPDIR}")
arvento_cmake_text(datadir "${ARVENTO_INSTALL_DATADIR}")
arvento_cmake_text(template "${CMAKE_CURRENT_SOURCE_DIR}/resources/desktop/${ARVENTO_APP_ID}.desktop.in")
arvento_cmake_text(stage "${CMAKE_CURRENT_BINARY_DIR}/desktop-entry")
install(CODE "set(ARVENTO_APP_ID ${ARVENTO_APP_ID})
set(ARVENTO_INSTALL_APPDIR ${appdir})
set(ARVENTO_INSTALL_DATADIR ${datadir})
set(ARVENTO_DESKTOP_TEMPLATE ${template})
set(ARVENTO_DESKTOP_STAGE ${stage})")
install(SCRIPT cmake/install_desktop_entry.cmake)
