// The main of a folder's test executable (tests_<folder>, see velmora_add_test in
// cmake/Velmora.cmake). Each test keeps its own QTEST_MAIN, which registers itself under
// the name of its source file (TestMain.h); this main runs the test named first on the
// command line with the remaining arguments, or every test in turn without one.
//   tests_letters LetterFileTest -v2
//   tests_letters --list

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using TestMain = int (*)(int, char *[]);

std::map<std::string, TestMain> &registry()
{
    static std::map<std::string, TestMain> tests;
    return tests;
}

} // namespace

int velmoraRegisterTest(const char *file, TestMain run)
{
    // ".../tests/letters/LetterFileTest.cpp" is "LetterFileTest".
    std::string name = file;
    name = name.substr(name.find_last_of('/') + 1);
    name = name.substr(0, name.find_last_of('.'));
    registry()[name] = run;
    return 0;
}

int main(int argc, char *argv[])
{
    const auto &tests = registry();
    if (argc > 1 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto &[name, run] : tests)
            std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc > 1 && argv[1][0] != '-') {
        const auto found = tests.find(argv[1]);
        if (found == tests.end()) {
            std::fprintf(stderr, "Test sconosciuto: %s (--list li elenca)\n", argv[1]);
            return 2;
        }
        // The test sees the program's name and its own arguments.
        std::vector<char *> args{argv[0]};
        args.insert(args.end(), argv + 2, argv + argc);
        args.push_back(nullptr);
        return found->second(int(args.size()) - 1, args.data());
    }
    int failed = 0;
    for (const auto &[name, run] : tests) {
        std::printf("*** %s\n", name.c_str());
        std::fflush(stdout);
        std::vector<char *> args(argv, argv + argc);
        args.push_back(nullptr);
        if (run(argc, args.data()) != 0)
            ++failed;
    }
    return failed;
}
