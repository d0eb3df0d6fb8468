# Runs one build's install script, as `cmake --install BUILD_DIR --prefix
# PREFIX` does (DESTDIR taken from the environment), and writes the files it
# installed to LIST, one absolute path a line. The build's own
# install_manifest.txt cannot serve: every install from the build rewrites it,
# a package build's too, so one running beside this install could replace it
# with a list of other files before it is read.
#
#   cmake -DBUILD_DIR=... -DCMAKE_INSTALL_PREFIX=... -DLIST=... -P install-listed.cmake
foreach(required BUILD_DIR CMAKE_INSTALL_PREFIX LIST)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} is not given")
  endif()
endforeach()
include("${BUILD_DIR}/cmake_install.cmake")
list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" installed)
file(WRITE "${LIST}" "${installed}\n")
