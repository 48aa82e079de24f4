#pragma once

#include <QString>

namespace velmora::printing {

struct PrintJob;

// Where a finished print is handed: the print history in the program and in
// the command line. Handing over never stops a print.
class PrintSink {
public:
    virtual ~PrintSink() = default;

    // Told of a print that went out. Returns the message for the clerk (the
    // print could not be kept), empty when there is nothing to say.
    virtual QString printed(const PrintJob &job) = 0;
};

} // namespace velmora::printing
