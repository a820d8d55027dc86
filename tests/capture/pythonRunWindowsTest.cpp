// Running a Python on Windows: a path that is no interpreter is told why, through a real
// process, its pipes and its wait.
#include <gtest/gtest.h>

#include "capture/python/pythonRun.h"

namespace {

TEST(PythonRunWindows, APathThatIsNoInterpreterSaysWhy) {
    EXPECT_EQ(notAnInterpreter("C:\\no\\such\\python.exe"), "there is no such file");
    EXPECT_EQ(notAnInterpreter("C:\\windows"), "it is not a program");
    // A program that runs and answers as no Python does.
    EXPECT_EQ(notAnInterpreter("C:\\windows\\system32\\hostname.exe"),
              "it does not answer as a Python interpreter does");
    const ProbeRun run = runPython("C:\\windows\\system32\\hostname.exe", "print(1)", {"x"},
                                   std::chrono::seconds(15), 4096);
    EXPECT_TRUE(run.started) << run.notStarted;
    EXPECT_TRUE(run.finished);
    EXPECT_FALSE(run.output.empty() && run.errorTail.empty());
}

}  // namespace
