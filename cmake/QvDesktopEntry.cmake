# Runs while installing (see QvInstall.cmake): writes the desktop entry from
# QV_DESKTOP_TEMPLATE with Exec naming the installed QV_DESKTOP_PROGRAM
# (relative to the prefix) by its full path.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(program "${prefix}/${QV_DESKTOP_PROGRAM}")
if(program MATCHES "[\n\r\t]")
  message(FATAL_ERROR "The desktop entry cannot name a program whose path holds a line end or tab: ${program}")
endif()

# Exec is quoted when the path holds a character the entry format reserves;
# inside the quotes ", `, $ and \ take a backslash, then the value's own
# escaping doubles every backslash, and % is written %%.
set(exec "${program}")
if(exec MATCHES "[ \"'\\\\><~|&;$*?#()`]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")

file(READ "${QV_DESKTOP_TEMPLATE}" entry)
set(QV_EXEC "${exec}")
string(CONFIGURE "${entry}" entry @ONLY)
get_filename_component(name "${QV_DESKTOP_TEMPLATE}" NAME_WLE)
set(path "$ENV{DESTDIR}${prefix}/share/applications/${name}")
message(STATUS "Installing: ${path}")
file(WRITE "${path}" "${entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${path}")
