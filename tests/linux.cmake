# The tests of the Linux build: unit tests, then the tool against a virtual camera.
target_sources(unit-tests PRIVATE captureTrialTest.cpp v4l2DevicesTest.cpp)
# The preview tests open real windows on Qt's display-less platform.
gtest_discover_tests(unit-tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS unit)

# The built tool, unchanged, against the kernel's virtual camera in a VM: slow (about
# 20 s a scenario), so one VM at a time. Run them alone with `ctest -L e2e`.
set(VCAM_RUN "${PROJECT_SOURCE_DIR}/../shared/vcam/run-in-vm.sh"
    CACHE FILEPATH "The script that runs a command in a VM with a virtual camera")
foreach(scenario preview headless metadata-node no-camera streamon-error)
  add_test(NAME e2e.${scenario}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/scenario.sh ${VCAM_RUN}
                   $<TARGET_FILE:webcam-check> ${scenario})
  set_tests_properties(e2e.${scenario} PROPERTIES
    LABELS e2e SKIP_RETURN_CODE 77 RESOURCE_LOCK vcam TIMEOUT 600)
endforeach()
