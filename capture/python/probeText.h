// The probe the tool runs in a user's Python: its text, kept in the tool.
#pragma once

// Python (3.5 and later) that imports the cv2 that interpreter imports, says which it is and how
// it was installed (by looking, running nothing), and reads each camera its first argument, a
// JSON document, names: {"cameras": [{"device": 0, "api": "V4L2", "mode": {"width": 640,
// "height": 480, "fps": 25, "fourcc": "YUYV", "setFourcc": false}}], "order": ["FOURCC",
// "FRAME_WIDTH", "FRAME_HEIGHT", "FPS"]}: as cv::VideoCapture(k) opens it, then in the mode
// through the back end named, as the tool's Python lines do. Its answer is the last line of
// standard output, after "webcam-check-probe: ", one JSON document.
const char* pythonProbeText();
