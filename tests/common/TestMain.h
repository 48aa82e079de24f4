#pragma once

// Part of every test's precompiled header (velmora_add_test, cmake/Velmora.cmake): the
// main that QTEST_MAIN (or QTEST_GUILESS_MAIN) writes becomes a function of the test's own
// file, registered under the file's name for the main of the folder's test executable
// (tests/common/TestMain.cpp).
int velmoraRegisterTest(const char *file, int (*run)(int, char *[]));

// "int main(int argc, char *argv[])" reads as a declaration, the registration and the
// function's own head.
#define main                                                                                                           \
    static velmora_test_main(int, char *[]);                                                                           \
    [[maybe_unused]] static const int velmoraTestRegistered = velmoraRegisterTest(__FILE__, &velmora_test_main);       \
    static int velmora_test_main
