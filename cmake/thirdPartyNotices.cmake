# THIRD-PARTY-NOTICES.txt for the Windows zip: the .exe links OpenCV, the mingw-w64 runtime
# (its threads library among them), GCC's runtime libraries and zlib statically, so it carries
# their licence texts, taken from the very sources and packages the build uses.
set(notices_sources
  "OpenCV ${OpenCV_VERSION}, built from Debian's opencv source package"
  "${OpenCV_INSTALL_PATH}/LICENSE"
  "The mingw-w64 runtime and its threads library (winpthreads), Debian's mingw-w64 packages"
  "/usr/share/doc/mingw-w64-x86-64-dev/copyright"
  "GCC's runtime libraries (libstdc++, libgcc), Debian's gcc-mingw-w64 packages"
  "/usr/share/doc/gcc-mingw-w64-base/copyright"
  "zlib, Debian's libz-mingw-w64 package"
  "/usr/share/doc/libz-mingw-w64/copyright")
file(GLOB opencv_bundled "${OpenCV_INSTALL_PATH}/share/licenses/opencv4/*")
foreach(bundled ${opencv_bundled})
  get_filename_component(bundled_name ${bundled} NAME)
  list(APPEND notices_sources "Part of OpenCV's build: ${bundled_name}" ${bundled})
endforeach()

set(THIRD_PARTY_NOTICES ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
set(notices "webcam-check.exe contains the following software, each under its own licence.\n")
while(notices_sources)
  list(POP_FRONT notices_sources title source)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "the licence of ${title} is not at ${source}")
  endif()
  file(READ "${source}" text)
  string(APPEND notices "\n==== ${title}\n==== (${source})\n\n${text}")
endwhile()
file(WRITE ${THIRD_PARTY_NOTICES} "${notices}")
