# Removes every file listed in MANIFEST (one absolute path a line, as CMake's
# install manifest has them), below DESTDIR when that is set.
# Folders stay: they may hold other programs' files.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "no list of installed files: ${MANIFEST}")
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(installed_path IN LISTS installed)
  set(path "$ENV{DESTDIR}${installed_path}")
  if(IS_SYMLINK "${path}" OR EXISTS "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()
