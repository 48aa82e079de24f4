#pragma once

// Part of every test's precompiled header (velmora_add_test, cmake/Velmora.cmake): the
// main that QTEST_MAIN (or QTEST_GUILESS_MAIN) writes becomes a function of the test's own
// file, registered under the file's name for the main of the folder's test executable
// (tests/common/TestMain.cpp).
int velmoraRegisterTest(const char *file, int (*run)(int, char *[]));

// "int main(int argc, char *argv[])" reads as a declaration, the registration and the
// function's own head. The names take a number of their own, since the tests of a folder
// may be compiled together in one translation unit (unity build).
#define main VELMORA_TEST_MAIN_NUMBERED(__COUNTER__)
#define VELMORA_TEST_MAIN_NUMBERED(n) VELMORA_TEST_MAIN_NAMED(n)
#define VELMORA_TEST_MAIN_NAMED(n)                                                                                     \
    static velmora_test_main_##n(int, char *[]);                                                                       \
    [[maybe_unused]] static const int velmoraTestRegistered_##n =                                                      \
        velmoraRegisterTest(__FILE__, &velmora_test_main_##n);                                                         \
    static int velmora_test_main_##n
