// Templates (.fr3): the reader with its limits, then the preparation of the
// pages over three rows of letters and the writer, as "stampa" and "modello
// --salva" use them. The preparation is told to give up after a few thousand
// rows so that a long but legal template does not count as a hang.
#include "report/fr3/Fr3Reader.h"
#include "report/fr3/Fr3Writer.h"
#include "report/layout/ListDataSet.h"
#include "report/layout/ReportPreparer.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Text is measured with real fonts: a GUI application, without a screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace velmora::report;
    const Fr3ReadResult read = Fr3Reader::readData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QStringList fields{QStringLiteral("Destinatario"), QStringLiteral("Des_Indirizzo"),
                             QStringLiteral("Importo")};
    ListDataSet letters(QStringLiteral("frxDBDataset1"), fields);
    letters.setRows({{QStringLiteral("Rossi"), QStringLiteral("Via Roma 1"), 12.5},
                     {QStringLiteral("Bianchi"), QString(), 0},
                     {QString(), QStringLiteral("Piazza Garibaldi"), -3}});
    ReportPreparer preparer(read.report);
    preparer.addDataSet(&letters);
    int asked = 0;
    preparer.setProgress([&asked](int pages) { return ++asked < 20 && pages < 500; });
    const PreparedReport prepared = preparer.prepare();
    volatile qsizetype sink = prepared.pages.size();
    sink = sink + Fr3Writer::toData(read.report).size();
    (void)sink;
    return 0;
}
