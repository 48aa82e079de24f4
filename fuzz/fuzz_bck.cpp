// Letter batch files (.bck): encoding choice, header, line ends, the conversion of
// every value into its field. Each input is loaded into a working set that holds
// a letter, and the letters read are then saved again. The same input is also
// loaded from a file read in small pieces, which must give the same letters.
#include "FuzzCommon.h"
#include "letters/LetterFile.h"
#include "letters/WorkingSet.h"

#include <QLocale>

#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void loadFirst(velmora::letters::WorkingSet &set)
{
    set.open();
    set.append();
    set.setValue(QStringLiteral("Destinatario"), QStringLiteral("prima"));
    set.post();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QLocale italian(QLocale::Italian, QLocale::Italy);
    const QByteArray input = fuzzInput(data, size);
    velmora::letters::WorkingSet set;
    loadFirst(set);
    const auto whole = velmora::letters::LetterFile::fromBytes(set, input, italian);

    // The file in memory, read a few bytes at a time (how many: the input's size).
    static const int fd = memfd_create("lettere", 0);
    if (fd >= 0 && ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == ssize_t(size)) {
        velmora::letters::WorkingSet pieces;
        loadFirst(pieces);
        const auto read = velmora::letters::LetterFile::load(pieces, QStringLiteral("/proc/self/fd/%1").arg(fd),
                                                             italian, qsizetype(4 + size % 29));
        if (read.ok != whole.ok || read.error != whole.error || read.line != whole.line || read.letters != whole.letters
            || pieces.rows() != set.rows())
            std::abort();
    }

    // Whatever was read can be written back.
    QByteArray out;
    velmora::letters::LetterFile::toBytes(set, out, italian);
    return 0;
}
