#include "common/ReportElements.h"
#include "report/fr3/Fr3Reader.h"
#include "report/fr3/Fr3Writer.h"
#include "report/model/DesignSession.h"

#include <QtTest>

using namespace velmora::report;

// Cut, copy, paste and duplicate through template text, and the scanned form
// behind the page. Every change is one undo step, undone back to the file's
// own text and redone to the same text.
class TestDesignClipboard : public QObject {
    Q_OBJECT

private slots:
    void init();
    void pasteIntoAnotherReportKeepsEveryAttribute();
    void foreignTextChangesNothing_data();
    void foreignTextChangesNothing();
    void cutAndPasteKeepNamesAndPlaces();
    void copyOfTwoBandsKeepsTheirPlaceOnPaper();
    void duplicateAndPasteOverTheOriginalMoveAside();
    void pasteTakesTheTargetsDecimalSeparator();
    void backgroundIsKeptInThePageAttributes();

private:
    // Undoes everything (back to original), redoes everything (back to after).
    static void checkUndoRedo(ReportDocument &doc, const QByteArray &original);
    static RawElement writtenElement(const ReportDocument &doc, const QString &name);

    QByteArray m_original;
    ReportDocument m_source;
    ReportDocument m_target;
    DesignSession *m_from = nullptr;
    DesignSession *m_to = nullptr;
};

void TestDesignClipboard::init()
{
    QFile file(QStringLiteral(VELMORA_TEST_DATA "/report/document.fr3"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_original = file.readAll();
    m_source.setReport(Fr3Reader::readData(m_original).report);
    m_target.setReport(Fr3Reader::readData(m_original).report);
    delete m_from;
    delete m_to;
    m_from = new DesignSession(&m_source);
    m_to = new DesignSession(&m_target);
}

void TestDesignClipboard::checkUndoRedo(ReportDocument &doc, const QByteArray &original)
{
    const QByteArray after = Fr3Writer::toData(doc.report());
    QUndoStack *stack = doc.undoStack();
    while (stack->canUndo())
        stack->undo();
    QCOMPARE(Fr3Writer::toData(doc.report()), original);
    while (stack->canRedo())
        stack->redo();
    QCOMPARE(Fr3Writer::toData(doc.report()), after);
}

RawElement TestDesignClipboard::writtenElement(const ReportDocument &doc, const QString &name)
{
    // The element as the file has it, found by its name.
    const Report written = Fr3Reader::readData(Fr3Writer::toData(doc.report())).report;
    for (const ReportPage &page : written.pages) {
        for (const Band &band : page.bands) {
            for (const ReportObject &o : band.objects) {
                if (o.name == name) {
                    RawElement e;
                    e.name = o.className;
                    e.attributes = o.attributes;
                    e.children = o.children;
                    return e;
                }
            }
        }
    }
    return {};
}

void TestDesignClipboard::pasteIntoAnotherReportKeepsEveryAttribute()
{
    // A text box with a font, frame and gap of its own, and a barcode the
    // editor does not know: both must arrive whole.
    m_from->select(
        {elementNamed(m_source, QStringLiteral("Memo2")), elementNamed(m_source, QStringLiteral("Barcode1"))});
    const QString text = m_from->copySelection();
    QVERIFY(text.startsWith(QStringLiteral("<?xml")));
    QVERIFY(text.contains(QStringLiteral("<TfrxBarcodeView")));
    QCOMPARE(m_source.undoStack()->count(), 0);

    const quint32 master = elementNamed(m_target, QStringLiteral("MasterData1"));
    const QList<quint32> pasted = m_to->paste(master, text);
    QCOMPARE(pasted.size(), 2);
    QCOMPARE(m_to->selection(), pasted);
    QCOMPARE(m_target.undoStack()->count(), 1);
    // The names are taken in the target: the next free ones.
    QCOMPARE(m_target.object(pasted.at(0))->name, QStringLiteral("Memo4"));
    QCOMPARE(m_target.object(pasted.at(1))->name, QStringLiteral("Barcode2"));

    // Every attribute but the name and the place (the master band is
    // lower than the title: the pair comes up to fit it) as in the source.
    const double dy =
        m_target.object(pasted.at(0))->top - m_source.object(elementNamed(m_source, QStringLiteral("Memo2")))->top;
    QVERIFY(dy < 0);
    QCOMPARE(m_target.object(pasted.at(1))->top
                 - m_source.object(elementNamed(m_source, QStringLiteral("Barcode1")))->top,
             dy);
    const QList<QPair<QString, QString>> pairs = {{QStringLiteral("Memo2"), QStringLiteral("Memo4")},
                                                  {QStringLiteral("Barcode1"), QStringLiteral("Barcode2")}};
    for (const auto &[was, now] : pairs) {
        RawElement a = writtenElement(m_source, was);
        RawElement b = writtenElement(m_target, now);
        QVERIFY(!b.name.isEmpty());
        for (RawElement *e : {&a, &b}) {
            e->attributes.remove(QStringLiteral("Name"));
            e->attributes.remove(QStringLiteral("Top"));
        }
        QCOMPARE(b.name, a.name);
        QCOMPARE(b.attributes.entries().size(), a.attributes.entries().size());
        for (int i = 0; i < a.attributes.size(); ++i) {
            QCOMPARE(b.attributes.entries().at(i).name, a.attributes.entries().at(i).name);
            QCOMPARE(b.attributes.entries().at(i).value, a.attributes.entries().at(i).value);
        }
    }
    checkUndoRedo(m_target, m_original);
}

void TestDesignClipboard::foreignTextChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("words") << "Destinatario: Mario Rossi";
    QTest::newRow("other markup") << "<html><body>Memo1</body></html>";
    QTest::newRow("broken template") << "<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage Name=\"P\"><TfrxMemoView";
    // A whole template: its objects lie in bands, not on the page.
    QTest::newRow("template without loose objects") << QString();
}

void TestDesignClipboard::foreignTextChangesNothing()
{
    QFETCH(QString, text);
    if (QByteArray(QTest::currentDataTag()) == "template without loose objects")
        text = QString::fromUtf8(m_original)
                   .remove(QStringLiteral("<TfrxLineView Name=\"Line1\" Left=\"0\" Top=\"300\" Width=\"400\" "
                                          "Height=\"0\" Frame.Typ=\"4\"/>"));
    const quint32 master = elementNamed(m_target, QStringLiteral("MasterData1"));
    const quint32 memo3 = elementNamed(m_target, QStringLiteral("Memo3"));
    m_to->select({memo3});
    QVERIFY(m_to->paste(master, text).isEmpty());
    QCOMPARE(m_target.undoStack()->count(), 0);
    QCOMPARE(Fr3Writer::toData(m_target.report()), m_original);
    QCOMPARE(m_to->selection(), QList<quint32>{memo3});
}

void TestDesignClipboard::cutAndPasteKeepNamesAndPlaces()
{
    // Cut from the title, pasted into the same band: the names are free
    // again, the places are the same.
    const quint32 title = elementNamed(m_source, QStringLiteral("ReportTitle1"));
    const quint32 memo1 = elementNamed(m_source, QStringLiteral("Memo1"));
    const ReportObject before = *m_source.object(memo1);
    m_from->select({memo1});
    const QString text = m_from->cutSelection();
    QVERIFY(!text.isEmpty());
    QCOMPARE(m_source.kindOf(memo1), ReportDocument::Kind::None);
    QVERIFY(m_from->selection().isEmpty());
    QCOMPARE(m_source.undoStack()->count(), 1);

    const QList<quint32> pasted = m_from->paste(title, text);
    QCOMPARE(pasted.size(), 1);
    const ReportObject &after = *m_source.object(pasted.first());
    QCOMPARE(after.name, QStringLiteral("Memo1"));
    QCOMPARE(QRectF(after.left, after.top, after.width, after.height),
             QRectF(before.left, before.top, before.width, before.height));
    QCOMPARE(m_source.undoStack()->count(), 2);
    checkUndoRedo(m_source, m_original);
}

void TestDesignClipboard::copyOfTwoBandsKeepsTheirPlaceOnPaper()
{
    // One box of the title, one of the master band, pasted on a page that has both bands:
    // each goes back to a band of its own band's kind, at its place there (moved aside
    // diagonally, since the originals lie there too).
    const quint32 memo1 = elementNamed(m_source, QStringLiteral("Memo1"));
    const quint32 memo3 = elementNamed(m_source, QStringLiteral("Memo3"));
    const QPointF offset = m_source.paperRect(memo3).topLeft() - m_source.paperRect(memo1).topLeft();
    m_from->select({memo1, memo3});
    const QString text = m_from->copySelection();
    const quint32 page = m_target.pageIds().first();
    QList<quint32> pasted = m_to->paste(page, text);
    QCOMPARE(pasted.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const ReportObject &original = *m_source.object(i == 0 ? memo1 : memo3);
        const ReportObject &copy = *m_target.object(pasted.at(i));
        QCOMPARE(m_target.bandOf(copy.id)->className, m_source.bandOf(original.id)->className);
        const QPointF moved = QPointF(copy.left, copy.top) - QPointF(original.left, original.top);
        QVERIFY2(std::abs(moved.x() - moved.y()) < 1e-6 && moved.x() >= 0 && moved.x() < 20,
                 qPrintable(QStringLiteral("%1, %2").arg(moved.x()).arg(moved.y())));
    }
    QCOMPARE(m_target.object(pasted.at(1))->text, QStringLiteral("[frxDBDataset1.\"Destinatario\"]"));

    // On a page without a title band: both into the band chosen, as they lay on the paper.
    m_target.removeBand(elementNamed(m_target, QStringLiteral("ReportTitle1")), QStringLiteral("Elimina banda"));
    const quint32 master = elementNamed(m_target, QStringLiteral("MasterData1"));
    pasted = m_to->paste(master, text);
    QCOMPARE(pasted.size(), 2);
    const ReportObject &a = *m_target.object(pasted.at(0));
    const ReportObject &b = *m_target.object(pasted.at(1));
    QCOMPARE(m_target.bandOf(a.id)->id, master);
    QCOMPARE(m_target.bandOf(b.id)->id, master);
    QCOMPARE(QPointF(b.left - a.left, b.top - a.top), offset);
    checkUndoRedo(m_target, m_original);
}

void TestDesignClipboard::duplicateAndPasteOverTheOriginalMoveAside()
{
    m_from->setGridStep(2.5);
    const quint32 memo2 = elementNamed(m_source, QStringLiteral("Memo2"));
    const quint32 line = elementNamed(m_source, QStringLiteral("Line1"));
    const ReportObject original = *m_source.object(memo2);
    m_from->select({memo2, line});
    const QList<quint32> copies = m_from->duplicateSelection();
    QCOMPARE(copies.size(), 2);
    QCOMPARE(m_source.undoStack()->count(), 1);
    // Each in its own parent: the box in the title, the line on the page.
    QCOMPARE(m_source.bandOf(copies.at(0))->name, QStringLiteral("ReportTitle1"));
    QVERIFY(!m_source.bandOf(copies.at(1)));
    const ReportObject &copy = *m_source.object(copies.at(0));
    QCOMPARE(copy.name, QStringLiteral("Memo4"));
    QCOMPARE(m_source.object(copies.at(1))->name, QStringLiteral("Line2"));
    QCOMPARE(QPointF(copy.left, copy.top), QPointF(original.left + 2.5, original.top + 2.5));
    QCOMPARE(copy.font.name, QStringLiteral("Courier New"));
    QCOMPARE(m_from->selection(), copies);

    // Copied and pasted twice into its own band: each paste finds a free spot.
    m_from->select({memo2});
    const QString text = m_from->copySelection();
    const quint32 title = elementNamed(m_source, QStringLiteral("ReportTitle1"));
    const ReportObject &second = *m_source.object(m_from->paste(title, text).first());
    QCOMPARE(QPointF(second.left, second.top), QPointF(original.left + 5, original.top + 5));
    QCOMPARE(second.name, QStringLiteral("Memo5"));
    checkUndoRedo(m_source, m_original);
}

void TestDesignClipboard::pasteTakesTheTargetsDecimalSeparator()
{
    // A template written with dots receives a box from one with commas.
    m_from->select({elementNamed(m_source, QStringLiteral("Memo2"))});
    const QString text = m_from->copySelection();
    QByteArray dotted = m_original;
    dotted.replace("46000,5", "46000.5");
    dotted.replace("Top=\"18,89765\" Width=\"491,3389\"", "Top=\"18.89765\" Width=\"491.3389\"");
    dotted.replace("Width=\"491,3389\" DataSet", "Width=\"491.3389\" DataSet");
    ReportDocument doc;
    doc.setReport(Fr3Reader::readData(dotted).report);
    QCOMPARE(doc.report().decimalSeparator, QLatin1Char('.'));
    DesignSession session(&doc);
    session.paste(elementNamed(doc, QStringLiteral("ReportTitle1")), text);
    const QByteArray written = Fr3Writer::toData(doc.report());
    // The box already there keeps its comma; the pasted one has a dot.
    QCOMPARE(written.count("Frame.Width=\"0.5\""), 1);
    QCOMPARE(written.count("Frame.Width=\"0,5\""), 1);
}

void TestDesignClipboard::backgroundIsKeptInThePageAttributes()
{
    QImage scan(60, 40, QImage::Format_RGB32);
    scan.fill(QColor(230, 200, 150));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(scan.save(&buffer, "JPG"));

    const quint32 page = m_source.pageIds().first();
    QVERIFY(!m_from->setBackground(page, "not an image"));
    QVERIFY(m_from->setBackground(page, jpeg));
    QCOMPARE(m_source.undoStack()->count(), 1);
    // In the format's own attributes, the JPEG as it was, not printed.
    const Report reread = Fr3Reader::readData(Fr3Writer::toData(m_source.report())).report;
    const ReportPage &p = reread.pages.first();
    QVERIFY(
        p.attributes.value(QStringLiteral("BackPicture.PropData")).contains(QStringLiteral("0A544A504547496D616765")));
    QCOMPARE(p.attributes.value(QStringLiteral("BackPicturePrintable")), QStringLiteral("False"));
    QCOMPARE(p.background.image, jpeg);
    QCOMPARE(p.background.imageClass, QStringLiteral("TJPEGImage"));
    QVERIFY(!p.background.printed);

    m_from->setBackgroundPrinted(page, true);
    QVERIFY(m_source.page(page)->background.printed);
    m_from->removeBackground(page);
    QVERIFY(m_source.page(page)->background.isEmpty());
    // Saved without it: neither the picture nor whether it prints is left behind.
    const QByteArray saved = Fr3Writer::toData(m_source.report());
    QVERIFY(!saved.contains("BackPicture.PropData"));
    QVERIFY(!saved.contains("BackPicturePrintable"));
    QCOMPARE(m_source.undoStack()->count(), 3);
    checkUndoRedo(m_source, m_original);
}

QTEST_GUILESS_MAIN(TestDesignClipboard)
#include "DesignClipboardTest.moc"
