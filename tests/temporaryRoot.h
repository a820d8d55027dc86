// A test that builds its own file tree (dev/, sys/, proc/) in a temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>

class TemporaryRoot : public testing::Test {
protected:
    // Creates the root with the given folders in it; the root goes with the test.
    void makeRoot(std::initializer_list<const char*> folders) {
        char pattern[] = "/tmp/webcam-check-root.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char* folder : folders) std::filesystem::create_directories(root / folder);
    }
    void TearDown() override {
        if (!root.empty()) std::filesystem::remove_all(root);
    }

    std::filesystem::path root;
};
