# The tests of the Linux build: unit tests, then the tool against a virtual camera.
# The reads at a program's pace run on a fake camera that keeps the time of a V4L2 driver, to
# the millisecond; Windows' back ends give no frame's time, and wine's sleeps are coarser.
target_sources(unit-tests PRIVATE app/commandTest.cpp app/fleetRunTest.cpp
                                  capture/captureTrialTest.cpp capture/descriptorsTest.cpp
                                  capture/freshnessTest.cpp capture/pipelineAgesTest.cpp
                                  capture/userPythonsTest.cpp
                                  devices/cameraIdentityTest.cpp devices/cameraNameTest.cpp
                                  devices/machineIdentityTest.cpp devices/v4l2DevicesTest.cpp
                                  diagnosis/programLinesTest.cpp diagnosis/findingKindsTest.cpp
                                  diagnosis/v4l2/cameraControlsTest.cpp
                                  diagnosis/v4l2/cameraFormatsTest.cpp
                                  diagnosis/v4l2/gstreamerRefusalTest.cpp
                                  diagnosis/v4l2/libcameraAttemptTest.cpp
                                  diagnosis/v4l2/mediaPipelineTest.cpp
                                  diagnosis/v4l2/noCameraTest.cpp
                                  diagnosis/v4l2/openFailureTest.cpp
                                  diagnosis/v4l2/usbBandwidthTest.cpp
                                  diagnosis/v4l2/usbLinkTest.cpp
                                  diagnosis/v4l2/virtualCameraTest.cpp)
# The JSON reports the tests make are checked against the schema in doc/.
target_compile_definitions(unit-tests PRIVATE
  VALIDATE_JSON="${CMAKE_CURRENT_SOURCE_DIR}/validate-json.py"
  SCHEMA_FILE="${PROJECT_SOURCE_DIR}/doc/webcam-check-report.schema.json")
# The preview tests open real windows on Qt's display-less platform.
gtest_discover_tests(unit-tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS unit)

# The built tool, unchanged, against the kernel's virtual camera in a VM.
add_vm_scenarios(preview headless black-picture metadata-node no-camera streamon-error no-permission
                 camera-in-use media-controller libcamera)
# The same tool run from a script: options, exit statuses, the JSON report and the snapshot.
add_vm_scenarios(list json-snapshot dead-camera device-not-listed)
# No V4L2 device at all: why, in the dialogue and in the report a script gets.
add_vm_scenarios(no-camera-list-json no-camera-device-json)
# The verdict before what the tool reads after the trial, in one stream as written.
add_vm_scenarios(verdict-first)
# Several cameras read together: vivid's two webcams, side by side in the preview, a USB webcam unplugged while the other
# streams, and two USB webcams on one controller's bandwidth: the refused one told, and MJPG
# proven where the camera asks less for it, another controller where it does not; and one
# webcam refused beside another program's stream.
add_vm_scenarios(together-vivid together-preview together-unplugged usb-bandwidth-needed
                 usb-bandwidth-max usb-bandwidth-other-program)
# Where the time went: a camera that loses half its frames, in its trial and read on for 10 s.
add_vm_scenarios(dropped-frames)
# What a program gets that names no back end: GStreamer, or without its camera element V4L2.
add_vm_scenarios(default-without-v4l2src)
# A USB webcam through the kernel's uvcvideo: read as a program would, its metadata node
# chosen, its cable pulled mid-trial, a link too narrow for its picture, no driver bound, a
# mode asked that it offers and one it does not; named by udev's by-id link, with the verdict
# only, its identity in the document and its metrics written.
add_vm_scenarios(uvc-by-id uvc-headless uvc-metadata-node uvc-unplugged uvc-narrow-link uvc-unbound
                 uvc-mode uvc-mode-not-offered)
# Cameras that are not colour webcams, each a USB camera of its own beside a colour one: an
# infrared, a thermal and a depth camera, listed by their kind and told what a program gets.
add_vm_scenarios(kinds)
# Camera settings: listed, proven and put back on vivid and on the USB webcam, and put back
# when the tool is stopped in the middle of a proof.
add_vm_scenarios(controls controls-uvc controls-interrupted controls-sigint-ignored)
# How old a program's frames are at 150 ms of work each, and the remedy proven: vivid (whose
# driver grants two buffers for one) and the USB webcam (which grants one), whose preview keeps
# the trial's frames waiting, so that one buffer is proven at the trial's pace first.
add_vm_scenarios(work-vivid work-uvc)
# The user's own Pythons: a venv without cv2 first on the PATH, a python whose cv2.VideoCapture(0)
# reads through V4L2, the system's with Debian's cv2, a venv named with --python, and a cv2.py
# beside them told, never run.
add_vm_scenarios(python-everywhere)
# Read on for minutes after the trial: a USB webcam that stalls for 15 s, one pulled out and
# plugged in again, ended with SIGTERM once it came back, and one ended with Ctrl+C's signal
# while its read waits through a stall.
add_vm_scenarios(long-stall long-replug long-interrupted)
# The HTML report opened in headless Chromium: a black picture, and a webcam whose name is
# markup (the report's of vivid, the USB webcam, two cameras, a stall and the settings come
# from the scenarios above that ask for one).
add_vm_scenarios(black-picture-report report-hostile-name)
# Virtual cameras: nothing feeding them, fed JPEG and MJPEG, a feed that stops.
add_vm_scenarios(loopback-unfed-obs loopback-unfed loopback-jpeg loopback-mjpeg
                 loopback-feed-stops)

# A fleet: three VMs over SSH and a host where nothing listens, checked by the shipped Ansible
# playbook, its page opened in Chromium; the metrics served by the node exporter.
add_test(NAME e2e.fleet
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/fleet.sh ${VCAM_RUN} $<TARGET_FILE:webcam-check>
                 ${PROJECT_SOURCE_DIR}/fleet/fleet.yml)
set_tests_properties(e2e.fleet PROPERTIES
  LABELS e2e SKIP_RETURN_CODE 77 RESOURCE_LOCK vcam TIMEOUT 600)

# Every finding the code makes under a literal identifier is one the schema names.
add_test(NAME findings COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/layout/check-findings.py
                               ${PROJECT_SOURCE_DIR})
set_tests_properties(findings PROPERTIES LABELS layout)
# The rooms of the code: no circle of includes, no room that includes one above it.
add_test(NAME layout COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/layout/check-includes.py
                             ${PROJECT_SOURCE_DIR})
set_tests_properties(layout PROPERTIES LABELS layout)

# The Debian package made from this tree, installed into a temporary root.
add_test(NAME package COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/package/check.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package PROPERTIES LABELS package)

# The lines the tool names for each remedy, made into programs as they are printed, which the
# scenario work-uvc runs against the USB webcam: the C++ ones built here, against OpenCV's
# headers, the Python ones made and run in the VM by Debian's python3.
add_executable(remedy-lines e2e/printed/remedyLines.cpp)
target_link_libraries(remedy-lines PRIVATE webcam-check-lib)
set(printedLines ${CMAKE_BINARY_DIR}/printed-lines)
foreach(remedy buffer-one grab-ahead reader-thread appsink-drop)
  add_custom_command(OUTPUT ${printedLines}/${remedy}.lines ${printedLines}/${remedy}.cpp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${printedLines}
    COMMAND remedy-lines ${remedy} > ${printedLines}/${remedy}.lines
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/printed/printed-program.py C++
            ${printedLines}/${remedy}.lines > ${printedLines}/${remedy}.cpp
    DEPENDS remedy-lines e2e/printed/printed-program.py VERBATIM)
  add_executable(printed-${remedy} ${printedLines}/${remedy}.cpp)
  target_link_libraries(printed-${remedy} PRIVATE ${OpenCV_LIBS} Threads::Threads)
  set_target_properties(printed-${remedy} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${printedLines})
endforeach()
