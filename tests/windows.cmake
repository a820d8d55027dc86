# The tests of the Windows build, run under wine in a prefix of their own.
target_sources(unit-tests PRIVATE capture/captureTrialWindowsTest.cpp capture/pythonRunWindowsTest.cpp
                                  devices/dshowDevicesTest.cpp
                                  devices/mediaFoundationDevicesTest.cpp
                                  diagnosis/dshow/cameraControlsTest.cpp
                                  diagnosis/dshow/cameraFormatsTest.cpp
                                  diagnosis/dshow/noCameraTest.cpp
                                  diagnosis/dshow/openFailureTest.cpp)
target_link_libraries(unit-tests PRIVATE gmock)  # its matchers, from the same sources

# No X server: wine can create no window, as on a Windows machine without a desktop.
set(WINE_ENVIRONMENT
  "DISPLAY="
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
# The release zip, unpacked where nothing else lies beside the .exe.
add_test(NAME windows.package
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/package/check-windows.sh ${CMAKE_BINARY_DIR})

set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
set_tests_properties(windows.unit windows.no-devices windows.package PROPERTIES
  FIXTURES_REQUIRED wine LABELS windows)
set_tests_properties(wine.start wine.stop windows.unit windows.no-devices windows.package
  PROPERTIES ENVIRONMENT "${WINE_ENVIRONMENT}")

# The Windows tool in the VM, where wine's DirectShow captures from the virtual camera. The
# VM uses a prefix made here, outside /tmp, in place (its writes stay in the VM).
set(VM_WINEPREFIX /var/tmp/webcam-check-wineprefix-vm)
add_vm_scenarios(wine-preview wine-second-camera wine-dead-camera wine-unplugged wine-headless
                 wine-camera-in-use wine-list-json wine-device-json wine-uvc wine-controls
                 wine-together wine-usb-bandwidth wine-long-read wine-work wine-infrared)
add_test(NAME wine-vm.start
         COMMAND sh -c "rm -rf \"$WINEPREFIX\" && wineboot --init && wineserver -w")
add_test(NAME wine-vm.stop COMMAND rm -rf ${VM_WINEPREFIX})
set_tests_properties(wine-vm.start PROPERTIES FIXTURES_SETUP wine-vm
  ENVIRONMENT "WINEPREFIX=${VM_WINEPREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
set_tests_properties(wine-vm.stop PROPERTIES FIXTURES_CLEANUP wine-vm)
set_tests_properties(e2e.wine-preview e2e.wine-second-camera e2e.wine-dead-camera
  e2e.wine-unplugged e2e.wine-headless e2e.wine-camera-in-use e2e.wine-list-json
  e2e.wine-device-json e2e.wine-uvc e2e.wine-controls e2e.wine-together
  e2e.wine-usb-bandwidth e2e.wine-long-read e2e.wine-work e2e.wine-infrared PROPERTIES
  FIXTURES_REQUIRED wine-vm ENVIRONMENT "WEBCAM_CHECK_WINEPREFIX=${VM_WINEPREFIX}")
