/*
 * Tests ReportDocument alone. Every kind of edit must be one undo step that writes different text,
 * reads back as written, and undoes and redoes to byte-identical output. init reads the .fr3
 * fixture and insists that writing it back gives the same bytes and that the document starts
 * unmodified. Further tests cover merge keys that fold a drag into one step, handles that stay
 * valid across removal and undo, band fonts inherited by children, attributes the model does not
 * interpret, and saving. Helpers in the anonymous namespace load the fixture, find one element's
 * written line, and find a prepared item by its object's name.
 */
#include "report/model/ReportDocument.h"
#include "common/ReportElements.h"
#include "report/fr3/Fr3Reader.h"
#include "report/fr3/Fr3Writer.h"
#include "report/layout/ReportPreparer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace velmora::report;

namespace {

// Stops the whole run with qFatal when the fixture can't be opened, since no test here can work
// without it.
QByteArray fixtureBytes()
{
    QFile file(QStringLiteral(VELMORA_TEST_DATA "/report/document.fr3"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture missing");
    return file.readAll();
}

// The written line of one element, found by its name.
QString lineOf(const QByteArray &text, const QString &name)
{
    // The closing quote in the needle keeps Memo1 from matching Memo10. The first matching line is
    // returned trimmed, and an empty string when none matches.
    const QString needle = QStringLiteral("Name=\"%1\"").arg(name);
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        if (line.contains(needle))
            return line.trimmed();
    }
    return {};
}

// Searches the prepared pages in order and returns the first item whose source object has the
// name. The pointer points into prepared and is only usable while prepared lives.
const PreparedItem *itemNamed(const PreparedReport &prepared, const QString &name)
{
    for (const PreparedPage &page : prepared.pages) {
        for (const PreparedItem &item : page.items) {
            if (prepared.objectOf(item).name == name)
                return &item;
        }
    }
    return nullptr;
}

} // namespace

class TestReportDocument : public QObject {
    Q_OBJECT

private slots:
    void init();
    void everyEditUndoesAndRedoesToTheSameText();
    void dragIsOneStep();
    void handlesSurviveRemoveAndUndo();
    void bandFontReachesChildrenThatFollowIt();
    void unknownAttributesKept();
    void saveMarksClean();

private:
    ReportDocument m_doc;
    QByteArray m_original;
};

void TestReportDocument::init()
{
    m_original = fixtureBytes();
    const Fr3ReadResult read = Fr3Reader::readData(m_original);
    QVERIFY2(read.ok(), qPrintable(read.errorMessages().join(QLatin1Char('\n'))));
    m_doc.setReport(read.report);
    // The fixture must round-trip exactly; every byte comparison in these tests depends on this.
    QCOMPARE(Fr3Writer::toData(m_doc.report()), m_original);
    QVERIFY(!m_doc.isModified());
}

void TestReportDocument::everyEditUndoesAndRedoesToTheSameText()
{
    struct Edit {
        const char *name;
        std::function<void(ReportDocument &)> apply;
    };
    // Each helper copies one element by name, applies the change, and writes the whole copy back
    // with a single setter, which is the one step the loop expects.
    auto objectEdit = [](const char *objectName, std::function<void(ReportObject &)> change) {
        return [=](ReportDocument &doc) {
            ReportObject o = *doc.object(elementNamed(doc, QString::fromLatin1(objectName)));
            change(o);
            doc.setObject(o, QStringLiteral("modifica"));
        };
    };
    auto bandEdit = [](const char *bandName, std::function<void(Band &)> change) {
        return [=](ReportDocument &doc) {
            Band b = *doc.band(elementNamed(doc, QString::fromLatin1(bandName)));
            change(b);
            doc.setBand(b, QStringLiteral("banda"));
        };
    };
    auto pageEdit = [](std::function<void(ReportPage &)> change) {
        return [=](ReportDocument &doc) {
            ReportPage p = *doc.page(elementNamed(doc, QStringLiteral("Page1")));
            change(p);
            doc.setPage(p, QStringLiteral("pagina"));
        };
    };
    const QList<Edit> edits = {
        {"move",
         [](ReportDocument &doc) {
             doc.moveObjects({elementNamed(doc, QStringLiteral("Memo1")), elementNamed(doc, QStringLiteral("Line1"))},
                             0.1, -2.5, QStringLiteral("sposta"));
         }},
        {"resize",
         objectEdit("Memo2",
                    [](ReportObject &o) {
                        o.width += 3;
                        o.height = 7.25;
                    })},
        {"text", objectEdit("Memo1", [](ReportObject &o) { o.text = QStringLiteral("[Date] àè"); })},
        {"own font",
         objectEdit("Memo1",
                    [](ReportObject &o) {
                        o.parentFont = false;
                        o.font.style = 2;
                    })},
        {"back to band font", objectEdit("Memo2", [](ReportObject &o) { o.parentFont = true; })},
        {"alignment and wrap",
         objectEdit("Memo2",
                    [](ReportObject &o) {
                        o.hAlign = ReportObject::HAlign::Right;
                        o.vAlign = ReportObject::VAlign::Center;
                        o.wordWrap = false;
                    })},
        {"gap in mm",
         objectEdit("Memo2",
                    [](ReportObject &o) {
                        o.gapX = 1.5;
                        o.lineSpacing = 0.3;
                    })},
        {"frame and fill",
         objectEdit("Memo1",
                    [](ReportObject &o) {
                        o.frame.sides = ReportFrame::Bottom;
                        o.frame.width = 0.4;
                        o.fillColor = 0x00FF00;
                    })},
        {"hidden", objectEdit("Memo3", [](ReportObject &o) { o.visible = false; })},
        {"format",
         objectEdit("Memo3",
                    [](ReportObject &o) {
                        o.displayFormat.kind = DisplayFormat::Kind::Numeric;
                        o.displayFormat.formatStr = QStringLiteral("%2.2n");
                    })},
        {"unknown object moved", objectEdit("Barcode1", [](ReportObject &o) { o.left += 1; })},
        {"band height", bandEdit("ReportTitle1", [](Band &b) { b.height += 4.2; })},
        {"band font",
         bandEdit("ReportTitle1",
                  [](Band &b) {
                      b.font.setPointSize(14);
                      b.font.style = 1;
                  })},
        {"band dataset", bandEdit("MasterData1", [](Band &b) { b.dataSet = b.dataSetName = QStringLiteral("Altro"); })},
        {"page margins", pageEdit([](ReportPage &p) {
             p.leftMargin = 12.5;
             // A negative margin is included; the loop only requires that it changes the text and
             // round-trips.
             p.topMargin = -3;
         })},
        {"page paper", pageEdit([](ReportPage &p) {
             p.paperSize = 9;
             p.paperWidth = 210;
             p.paperHeight = 297;
             p.orientation = ReportPage::Orientation::Landscape;
         })},
        {"add object",
         [](ReportDocument &doc) {
             ReportObject o;
             o.name = QStringLiteral("Memo9");
             o.left = 1;
             o.width = 30;
             o.height = 5;
             o.text = QStringLiteral("nuovo");
             QVERIFY(doc.addObject(elementNamed(doc, QStringLiteral("MasterData1")), o, QStringLiteral("inserisci"))
                     != 0);
         }},
        {"remove objects",
         [](ReportDocument &doc) {
             doc.removeObjects({elementNamed(doc, QStringLiteral("Memo2")), elementNamed(doc, QStringLiteral("Memo1")),
                                elementNamed(doc, QStringLiteral("Line1"))},
                               QStringLiteral("elimina"));
         }},
        {"add band",
         [](ReportDocument &doc) {
             Band b;
             b.kind = Band::Kind::PageFooter;
             b.className = Band::classForKind(b.kind);
             b.name = QStringLiteral("PageFooter1");
             b.height = 10;
             b.width = 130;
             QVERIFY(doc.addBand(elementNamed(doc, QStringLiteral("Page1")), b, QStringLiteral("banda")) != 0);
         }},
        {"remove band",
         [](ReportDocument &doc) {
             doc.removeBand(elementNamed(doc, QStringLiteral("ReportTitle1")), QStringLiteral("elimina banda"));
         }},
    };

    for (const Edit &edit : edits) {
        // init rereads the fixture for every edit, so each edit starts from the original text, and
        // the count check below sees only this edit.
        init();
        const QString what = QString::fromLatin1(edit.name);
        edit.apply(m_doc);
        QVERIFY2(m_doc.undoStack()->count() == 1, qPrintable(what));
        QVERIFY2(m_doc.isModified(), qPrintable(what));
        const QByteArray edited = Fr3Writer::toData(m_doc.report());
        // An edit that wrote the same bytes would prove nothing about undo.
        QVERIFY2(edited != m_original, qPrintable(what));
        // What was written reads back as written.
        QVERIFY2(Fr3Writer::toData(Fr3Reader::readData(edited).report) == edited, qPrintable(what));
        m_doc.undoStack()->undo();
        QVERIFY2(Fr3Writer::toData(m_doc.report()) == m_original, qPrintable(what));
        // Undoing back to the state left by init also clears the modified flag.
        QVERIFY2(!m_doc.isModified(), qPrintable(what));
        m_doc.undoStack()->redo();
        QVERIFY2(Fr3Writer::toData(m_doc.report()) == edited, qPrintable(what));
    }
}

void TestReportDocument::dragIsOneStep()
{
    const quint32 memo = elementNamed(m_doc, QStringLiteral("Memo1"));
    const double left = m_doc.object(memo)->left;
    // Moves with the same merge key and the same objects fold into one step: five moves of 0.5
    // give one step and a left of start + 2.5.
    const int drag = m_doc.newMergeKey();
    for (int i = 0; i < 5; ++i)
        m_doc.moveObjects({memo}, 0.5, 0, QStringLiteral("sposta"), drag);
    QCOMPARE(m_doc.undoStack()->count(), 1);
    QCOMPARE(m_doc.object(memo)->left, left + 2.5);

    // A new gesture is a new step, and so is another selection.
    m_doc.moveObjects({memo}, 0.1, 0, QStringLiteral("sposta"), m_doc.newMergeKey());
    QCOMPARE(m_doc.undoStack()->count(), 2);
    // This key is shared, but the second move covers Memo1 and Memo2, so it is a separate step:
    // four in all.
    const int run = m_doc.newMergeKey();
    m_doc.moveObjects({memo}, 0.1, 0, QStringLiteral("sposta"), run);
    m_doc.moveObjects({memo, elementNamed(m_doc, QStringLiteral("Memo2"))}, 0.1, 0, QStringLiteral("sposta"), run);
    QCOMPARE(m_doc.undoStack()->count(), 4);

    while (m_doc.undoStack()->canUndo())
        m_doc.undoStack()->undo();
    QCOMPARE(Fr3Writer::toData(m_doc.report()), m_original);
}

void TestReportDocument::handlesSurviveRemoveAndUndo()
{
    const quint32 memo2 = elementNamed(m_doc, QStringLiteral("Memo2"));
    const quint32 band = elementNamed(m_doc, QStringLiteral("ReportTitle1"));
    QCOMPARE(m_doc.kindOf(memo2), ReportDocument::Kind::Object);
    QCOMPARE(m_doc.kindOf(band), ReportDocument::Kind::Band);
    QCOMPARE(m_doc.bandOf(memo2), m_doc.band(band));

    QSignalSpy structure(&m_doc, &ReportDocument::structureChanged);
    QSignalSpy objects(&m_doc, &ReportDocument::objectsChanged);
    // Removing Memo1 changes the structure once and shifts Memo2's position in the band's list.
    m_doc.removeObjects({elementNamed(m_doc, QStringLiteral("Memo1"))}, QStringLiteral("elimina"));
    QCOMPARE(structure.size(), 1);
    QCOMPARE(m_doc.object(memo2)->name, QStringLiteral("Memo2")); // its place moved, its handle did not
    // Removing the band takes Memo2 with it, so its handle resolves to nothing.
    m_doc.removeBand(band, QStringLiteral("elimina banda"));
    QCOMPARE(m_doc.kindOf(memo2), ReportDocument::Kind::None);
    // The first undo restores the band, the second restores Memo1 at index 0.
    m_doc.undoStack()->undo();
    m_doc.undoStack()->undo();
    QCOMPARE(m_doc.object(memo2)->name, QStringLiteral("Memo2"));
    QCOMPARE(m_doc.band(band)->objects.at(0).name, QStringLiteral("Memo1"));

    m_doc.moveObjects({memo2}, 1, 1, QStringLiteral("sposta"));
    QCOMPARE(objects.size(), 1);
    // objectsChanged carries the moved handles as its first argument, a QList<quint32>.
    QCOMPARE(objects.at(0).at(0).value<QList<quint32>>(), QList<quint32>{memo2});
}

void TestReportDocument::bandFontReachesChildrenThatFollowIt()
{
    Band band = *m_doc.band(elementNamed(m_doc, QStringLiteral("ReportTitle1")));
    band.font.name = QStringLiteral("Times New Roman");
    band.font.setPointSize(14);
    band.font.style = 1;
    QSignalSpy changed(&m_doc, &ReportDocument::bandChanged);
    // One setBand emits bandChanged exactly once.
    m_doc.setBand(band, QStringLiteral("carattere"));
    QCOMPARE(changed.size(), 1);

    // Memo1 follows its band's font, so its effective font is the band's, while Memo2 keeps its
    // own Courier New.
    QCOMPARE(m_doc.effectiveFont(elementNamed(m_doc, QStringLiteral("Memo1"))), band.font);
    // Preparing the report shows the same split in the output items.
    ReportPreparer preparer(m_doc.report());
    const PreparedReport prepared = preparer.prepare();
    const PreparedItem *follows = itemNamed(prepared, QStringLiteral("Memo1"));
    const PreparedItem *own = itemNamed(prepared, QStringLiteral("Memo2"));
    QVERIFY(follows && own);
    QCOMPARE(prepared.objectOf(*follows).font, band.font);
    QCOMPARE(prepared.objectOf(*own).font.name, QStringLiteral("Courier New"));

    // Saved: the band has its new font, the children are written as they were.
    const QByteArray saved = Fr3Writer::toData(m_doc.report());
    QVERIFY(lineOf(saved, QStringLiteral("ReportTitle1")).contains(QLatin1String("Font.Name=\"Times New Roman\"")));
    // Inherited fonts are not written into the children's lines, so both lines match the
    // fixture's.
    QCOMPARE(lineOf(saved, QStringLiteral("Memo1")), lineOf(m_original, QStringLiteral("Memo1")));
    QCOMPARE(lineOf(saved, QStringLiteral("Memo2")), lineOf(m_original, QStringLiteral("Memo2")));
    // And read again, the child still follows the band.
    const Report again = Fr3Reader::readData(saved).report;
    // bands.at(0).objects.at(0) is Memo1, read back with parentFont still set.
    QVERIFY(again.pages.at(0).bands.at(0).objects.at(0).parentFont);
}

void TestReportDocument::unknownAttributesKept()
{
    // Known fields of a memo, a barcode and a band are edited. The attributes left untouched must
    // survive the write and the read.
    ReportObject memo = *m_doc.object(elementNamed(m_doc, QStringLiteral("Memo1")));
    memo.left = 20;
    memo.text = QStringLiteral("altro");
    m_doc.setObject(memo, QStringLiteral("modifica"));
    ReportObject barcode = *m_doc.object(elementNamed(m_doc, QStringLiteral("Barcode1")));
    barcode.top = 30;
    m_doc.setObject(barcode, QStringLiteral("modifica"));
    Band band = *m_doc.band(elementNamed(m_doc, QStringLiteral("ReportTitle1")));
    band.height = 60;
    m_doc.setBand(band, QStringLiteral("altezza"));

    const QByteArray saved = Fr3Writer::toData(m_doc.report());
    const Report again = Fr3Reader::readData(saved).report;
    const Band &b = again.pages.at(0).bands.at(0);
    QCOMPARE(b.attributes.value(QStringLiteral("Stretched")), QStringLiteral("True"));
    const ReportObject &m = b.objects.at(0);
    QCOMPARE(m.attributes.value(QStringLiteral("AllowVectorExport")), QStringLiteral("True"));
    // The attribute is checked by index, so its position is kept as well as its presence.
    QCOMPARE(m.attributes.indexOf(QStringLiteral("AllowVectorExport")), 5); // in its place
    QCOMPARE(m.text, QStringLiteral("altro"));
    QVERIFY(qAbs(m.left - 20) < 1e-9);
    // objects.at(2) is Barcode1; its barcode attributes come back unchanged though only its top
    // was edited.
    const ReportObject &bc = b.objects.at(2);
    QCOMPARE(bc.attributes.value(QStringLiteral("BarType")), QStringLiteral("bcCode128"));
    QCOMPARE(bc.attributes.value(QStringLiteral("Text")), QStringLiteral("12345"));
    QVERIFY(qAbs(bc.top - 30) < 1e-9);
    // An attribute with an empty value stays present with empty text rather than being dropped;
    // value alone can't tell these apart, hence contains.
    QCOMPARE(again.pages.at(0).attributes.value(QStringLiteral("HGuides.Text")), QString());
    QVERIFY(again.pages.at(0).attributes.contains(QStringLiteral("HGuides.Text")));
}

void TestReportDocument::saveMarksClean()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Copia.fr3"));
    QSignalSpy renamed(&m_doc, &ReportDocument::fileNameChanged);
    // Merge key 7 is given explicitly so the move after saving can reuse it.
    m_doc.moveObjects({elementNamed(m_doc, QStringLiteral("Memo1"))}, 0.1, 0, QStringLiteral("sposta"), 7);
    QVERIFY(m_doc.isModified());
    // Saving clears the modified flag, takes the new path as fileName and emits fileNameChanged
    // once.
    QVERIFY(m_doc.save(path));
    QVERIFY(!m_doc.isModified());
    QCOMPARE(m_doc.fileName(), path);
    QCOMPARE(renamed.size(), 1);
    // A move after saving is a step of its own, even with the same key.
    m_doc.moveObjects({elementNamed(m_doc, QStringLiteral("Memo1"))}, 0.1, 0, QStringLiteral("sposta"), 7);
    QCOMPARE(m_doc.undoStack()->count(), 2);
    m_doc.undoStack()->undo();
    // Undoing back to the saved state marks the document clean again.
    QVERIFY(!m_doc.isModified());

    Fr3Error error;
    // Saving into a missing directory returns false with a message and leaves fileName at the last
    // saved path.
    QVERIFY(!m_doc.save(dir.filePath(QStringLiteral("manca/Copia.fr3")), &error));
    QVERIFY(!error.message.isEmpty());
    QCOMPARE(m_doc.fileName(), path);
}

QTEST_GUILESS_MAIN(TestReportDocument)
#include "ReportDocumentTest.moc"
