#pragma once

#include "spreadsheet/ReadResult.h"

#include <functional>

namespace velmora::spreadsheet {

// Runs a reader built on a third-party parser in a child process where the platform has
// fork(), and brings its workbook back through a pipe. A parser that aborts on a damaged file
// (liborcus 0.17 stops on some internal assertions) then costs a "file danneggiato" instead of
// the whole program. The child gets limits of its own: a file that would make the parser take
// more memory or time than any real workbook is refused as "file troppo grande" with the limit.
// Elsewhere the reader runs in place.
class ContainedReader {
public:
    // Memory the child may take beyond what it shares with the parent at the fork.
    static constexpr quint64 memoryBudget = 768ull * 1024 * 1024;
    // Processor time for one workbook; a large real address book reads in a second or two.
    static constexpr int cpuSeconds = 8;

    static ReadResult run(const std::function<ReadResult()> &read);

    // The wire format between the two processes; public for the tests.
    static QByteArray serialize(const ReadResult &result);
    static bool deserialize(const QByteArray &bytes, ReadResult &result);
};

} // namespace velmora::spreadsheet
