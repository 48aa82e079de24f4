#include "report/fr3/Fr3Reader.h"
#include "report/fr3/Fr3Writer.h"
#include "report/model/DesignSession.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

using namespace velmora::report;

// Every shared sample template and every template the program ships: moved
// by a tenth of a millimetre in the editor and saved, nothing else changes;
// undone and saved again, the bytes are those of the first save.
class TestTemplateRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void moveOneObject_data();
    void moveOneObject();
};

void TestTemplateRoundTrip::moveOneObject_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("shipped"); // ours: saved untouched, byte for byte the file
    const QDir samples(QStringLiteral(VELMORA_TEST_DATA "/samples/fr3"));
    for (const QString &f : samples.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(f)) << samples.filePath(f) << false;
    const QDir shipped(QStringLiteral(VELMORA_TEST_DATA "/../../data/templates"));
    QStringList files = shipped.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    files << QStringLiteral("Stampe/ElencoClienti.fr3");
    for (const QString &f : std::as_const(files))
        QTest::newRow(qPrintable(f)) << shipped.filePath(f) << true;
    QVERIFY(samples.entryList({QStringLiteral("*.fr3")}).size() >= 10);
    QVERIFY(files.size() >= 9);
}

void TestTemplateRoundTrip::moveOneObject()
{
    QFETCH(QString, path);
    QFETCH(bool, shipped);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    const Fr3ReadResult read = Fr3Reader::readData(bytes);
    QVERIFY2(read.ok(), qPrintable(read.errorMessages().join(QLatin1Char('\n'))));

    ReportDocument doc;
    doc.setReport(read.report);
    DesignSession session(&doc);
    const QByteArray untouched = Fr3Writer::toData(doc.report());
    if (shipped)
        QCOMPARE(untouched, bytes);

    // The first object of the first page that has one, as a clerk picks it.
    quint32 picked = 0;
    for (const ReportPage &page : doc.report().pages) {
        for (const Band &band : page.bands) {
            if (!picked && !band.objects.isEmpty())
                picked = band.objects.first().id;
        }
    }
    QVERIFY(picked);
    const QString name = doc.object(picked)->name;
    session.select({picked});
    session.nudge(1, 0, true);

    const QList<QByteArray> before = untouched.split('\n');
    const QList<QByteArray> after = Fr3Writer::toData(doc.report()).split('\n');
    QCOMPARE(after.size(), before.size());
    int changedLines = 0;
    static const QRegularExpression left(QStringLiteral(" Left=\"[^\"]*\""));
    for (int i = 0; i < before.size(); ++i) {
        if (before.at(i) == after.at(i))
            continue;
        ++changedLines;
        const QString was = QString::fromUtf8(before.at(i));
        const QString now = QString::fromUtf8(after.at(i));
        QVERIFY2(was.contains(QStringLiteral("Name=\"%1\"").arg(name)), qPrintable(was));
        // Only the Left attribute differs, in its place.
        QCOMPARE(QString(now).replace(left, QStringLiteral(" Left=\"\"")),
                 QString(was).replace(left, QStringLiteral(" Left=\"\"")));
    }
    QCOMPARE(changedLines, 1);

    // Read back, the object is a tenth of a millimetre to the right.
    const double movedLeft = doc.object(picked)->left;
    doc.undoStack()->undo();
    QVERIFY(std::abs(movedLeft - doc.object(picked)->left - 0.1) < 1e-9);
    QCOMPARE(Fr3Writer::toData(doc.report()), untouched);
}

QTEST_GUILESS_MAIN(TestTemplateRoundTrip)
#include "TemplateRoundTripTest.moc"
