# The tests of the Windows build, run under wine in a prefix of their own.
target_sources(unit-tests PRIVATE dshowDevicesTest.cpp)

set(WINE_ENVIRONMENT
  "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix"
  "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml=")

add_test(NAME wine.start COMMAND wineboot --init)
# Stops the wine server of the prefix; it is not an error when it has stopped already.
add_test(NAME wine.stop COMMAND sh -c "wineserver -k 2>/dev/null; exit 0")
# CTest runs the test programs through wine (the cross build's emulator).
add_test(NAME windows.unit COMMAND unit-tests)
add_test(NAME windows.no-devices
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine/no-devices.sh $<TARGET_FILE:webcam-check>)

set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
set_tests_properties(windows.unit windows.no-devices PROPERTIES
  FIXTURES_REQUIRED wine LABELS windows)
set_tests_properties(wine.start wine.stop windows.unit windows.no-devices PROPERTIES
  ENVIRONMENT "${WINE_ENVIRONMENT}")
