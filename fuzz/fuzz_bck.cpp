// Letter batch files (.bck): encoding choice, header, line ends, the conversion of
// every value into its field. Each input is loaded into a working set that holds
// a letter, and the letters read are then saved again.
#include "FuzzCommon.h"
#include "letters/LetterFile.h"
#include "letters/Raccomanda.h"

#include <QLocale>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QLocale italian(QLocale::Italian, QLocale::Italy);
    const QByteArray input = fuzzInput(data, size);
    velmora::letters::Raccomanda set;
    set.open();
    set.append();
    set.setValue(QStringLiteral("Destinatario"), QStringLiteral("prima"));
    set.post();
    velmora::letters::LetterFile::fromBytes(set, input, italian);
    // Whatever was read can be written back.
    QByteArray out;
    velmora::letters::LetterFile::toBytes(set, out, italian);
    return 0;
}
