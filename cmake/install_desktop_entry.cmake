# Install-time step of cmake/install.cmake: writes the desktop entry with the
# installed program's absolute path on its Exec line and installs it.
foreach(var ARVENTO_INSTALL_APPDIR ARVENTO_INSTALL_DATADIR)
  if(NOT IS_ABSOLUTE "${${var}}")
    set(${var} "${CMAKE_INSTALL_PREFIX}/${${var}}")
  endif()
endforeach()
set(program "${ARVENTO_INSTALL_APPDIR}/arvento")
foreach(code RANGE 1 31)
  string(ASCII ${code} control)
  string(FIND "${program}" "${control}" at)
  if(at GREATER -1)
    message(FATAL_ERROR "A desktop entry cannot name a program whose path holds a control character: ${program}")
  endif()
endforeach()

# The Exec line's rules: the path is one quoted argument, in which ", `, $ and \
# take a backslash; the line as a whole is a string value, in which every
# backslash is doubled; a literal % is written %%.
string(REPLACE "\\" "\\\\" quoted "${program}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
set(quoted "\"${quoted}\"")
string(REPLACE "\\" "\\\\" ARVENTO_EXEC_LINE "${quoted}")
string(REPLACE "%" "%%" ARVENTO_EXEC_LINE "${ARVENTO_EXEC_LINE}")

configure_file("${ARVENTO_DESKTOP_TEMPLATE}" "${ARVENTO_DESKTOP_STAGE}/${ARVENTO_APP_ID}.desktop" @ONLY)
file(INSTALL "${ARVENTO_DESKTOP_STAGE}/${ARVENTO_APP_ID}.desktop"
  DESTINATION "${ARVENTO_INSTALL_DATADIR}/applications")
