/*
 * Drives DesignSession against a document read from the test .fr3 fixture and checks what each
 * editing command leaves in the ReportDocument: dropped fields, inserted objects of each kind,
 * added and removed bands, alignment, spacing and stacking order, and the messages of the template
 * text checker. Every test starts from init, which rereads the fixture into the shared document,
 * builds a new session with a 1-unit grid and snapping on, and looks up the handles of MasterData1
 * and the first page. Results are checked by writing the report with Fr3Writer and reading it back
 * with Fr3Reader. checkUndoRedo then unwinds the whole undo stack to the fixture's bytes and
 * replays it to the edited bytes.
 */
#include "common/ReportElements.h"
#include "report/builtin/BuiltinLayouts.h"
#include "report/fr3/Fr3Reader.h"
#include "report/fr3/Fr3Writer.h"
#include "report/model/DataCatalog.h"
#include "report/model/DesignSession.h"

#include <QtTest>

using namespace velmora::report;

// Registers the enum with the meta-type system so insertEachKind_data can store it in a QTest
// column and QFETCH can read it back.
Q_DECLARE_METATYPE(DesignSession::Insert)

// Building a template: fields from the data panel, new objects, bands. Every
// edit is undone back to the file's own text and redone to the same text.
class TestDesignInsert : public QObject {
    Q_OBJECT

private slots:
    void init();
    void droppedFieldHoldsItsExpression();
    void insertEachKind_data();
    void insertEachKind();
    void newObjectsStayOnThePage();
    void bandsGoWhereTheyArePrepared();
    void dataBandOnANewLayoutListsItsDataSet();
    void removingABandTakesItsObjects();
    void arrangeThreeObjects();
    void textCheckNamesThePlace_data();
    void textCheckNamesThePlace();

private:
    // Undoes everything (back to the file), redoes everything (back to after).
    void checkUndoRedo(const QByteArray &after);

    // One document shared by all test functions; init replaces its report with a fresh read of the
    // fixture instead of building a new document.
    ReportDocument m_doc;
    // Recreated in init for each test function; it is bound to m_doc.
    DesignSession *m_session = nullptr;
    // The fixture's raw bytes. checkUndoRedo compares the fully undone document against them, so
    // the fixture must round-trip byte for byte through Fr3Reader and Fr3Writer.
    QByteArray m_original;
    // Handles of the MasterData1 band and of the first page, looked up again after every reload.
    quint32 m_master = 0;
    quint32 m_page = 0;
};

// A grid step of 1 with snapping on is what makes the expected coordinates below whole numbers: a
// drop at 20.4, 3.7 lands on 20, 4.
void TestDesignInsert::init()
{
    QFile file(QStringLiteral(VELMORA_TEST_DATA "/report/document.fr3"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_original = file.readAll();
    m_doc.setReport(Fr3Reader::readData(m_original).report);
    // Replaces the previous test's session; on the first run the pointer is null and deleting it
    // does nothing.
    delete m_session;
    m_session = new DesignSession(&m_doc);
    m_session->setGridStep(1.0);
    m_session->setSnapToGrid(true);
    m_master = elementNamed(m_doc, QStringLiteral("MasterData1"));
    m_page = m_doc.pageIds().first();
}

// Both comparisons are on written bytes, so every undo command must restore the exact text,
// attribute order included, not just equal values.
void TestDesignInsert::checkUndoRedo(const QByteArray &after)
{
    QUndoStack *stack = m_doc.undoStack();
    while (stack->canUndo())
        stack->undo();
    QCOMPARE(Fr3Writer::toData(m_doc.report()), m_original);
    // Callers write the edited bytes before calling, so replaying every step must reproduce them
    // exactly.
    while (stack->canRedo())
        stack->redo();
    QCOMPARE(Fr3Writer::toData(m_doc.report()), after);
}

void TestDesignInsert::droppedFieldHoldsItsExpression()
{
    // After the band and the point come the dataset name, the field name and the count 5 from
    // which the width is derived; the test expects a width of 10 for that count.
    const quint32 id = m_session->dropField(m_master, QPointF(20.4, 3.7), QStringLiteral("frxDBDataset1"),
                                            QStringLiteral("Des_Cap"), 5);
    QVERIFY(id);
    const ReportObject &o = *m_doc.object(id);
    QCOMPARE(o.text, QStringLiteral("[frxDBDataset1.\"Des_Cap\"]"));
    QCOMPARE(m_doc.bandOf(id)->id, m_master);
    // On the grid, in the editor's font, as wide as five characters ask.
    QCOMPARE(o.left, 20.0);
    QCOMPARE(o.top, 4.0);
    QCOMPARE(o.width, 10.0);
    QVERIFY(!o.parentFont);
    QCOMPARE(o.font.name, QStringLiteral("Arial"));
    QCOMPARE(o.font.pointSize(), 10.0);
    // Memo3 is taken: the new box is the next free name.
    QCOMPARE(o.name, QStringLiteral("Memo4"));
    // The dropped field becomes the only selected object.
    QCOMPARE(m_session->selection(), QList<quint32>{id});
    // An empty message from checkTemplateText means the generated expression is accepted.
    QVERIFY(checkTemplateText(o.text).isEmpty());

    const QByteArray after = Fr3Writer::toData(m_doc.report());
    const Report reread = Fr3Reader::readData(after).report;
    // The new memo is appended to the band, so after a reread it is the band's last object.
    QCOMPARE(reread.pages[0].findBand(QStringLiteral("MasterData1"))->objects.last().text, o.text);
    checkUndoRedo(after);
}

void TestDesignInsert::insertEachKind_data()
{
    // Each row gives the expected class, the shape attribute and the default size. An empty shape
    // means the row does not check it. Lines keep one zero dimension: horizontal 40 by 0, vertical
    // 0 by 20.
    QTest::addColumn<DesignSession::Insert>("kind");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QSizeF>("size");

    using I = DesignSession::Insert;
    QTest::newRow("text") << I::Text << "TfrxMemoView"
                          << "" << QSizeF(40, 5);
    QTest::newRow("system text") << I::SystemText << "TfrxSysMemoView"
                                 << "" << QSizeF(40, 5);
    QTest::newRow("horizontal line") << I::HorizontalLine << "TfrxLineView"
                                     << "" << QSizeF(40, 0);
    QTest::newRow("vertical line") << I::VerticalLine << "TfrxLineView"
                                   << "" << QSizeF(0, 20);
    QTest::newRow("diagonal line") << I::DiagonalLine << "TfrxLineView"
                                   << "" << QSizeF(40, 20);
    QTest::newRow("rectangle") << I::Rectangle << "TfrxShapeView"
                               << "skRectangle" << QSizeF(40, 20);
    QTest::newRow("rounded") << I::RoundRectangle << "TfrxShapeView"
                             << "skRoundRectangle" << QSizeF(40, 20);
    QTest::newRow("ellipse") << I::Ellipse << "TfrxShapeView"
                             << "skEllipse" << QSizeF(40, 20);
    QTest::newRow("triangle") << I::Triangle << "TfrxShapeView"
                              << "skTriangle" << QSizeF(40, 20);
    QTest::newRow("diamond") << I::Diamond << "TfrxShapeView"
                             << "skDiamond" << QSizeF(40, 20);
    QTest::newRow("picture") << I::Picture << "TfrxPictureView"
                             << "" << QSizeF(40, 30);
}

void TestDesignInsert::insertEachKind()
{
    QFETCH(DesignSession::Insert, kind);
    QFETCH(QString, className);
    QFETCH(QString, shape);
    QFETCH(QSizeF, size);

    // Only the picture row carries image bytes: an 8 by 8 red PNG built in memory. Its reread
    // pictureData must match byte for byte. For every other kind png stays empty, and the reread
    // data must be empty too.
    QByteArray png;
    if (kind == DesignSession::Insert::Picture) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // System text is given an expression; every other kind is inserted with empty text and must
    // keep it.
    const QString text = kind == DesignSession::Insert::SystemText ? QStringLiteral("[Date]") : QString();
    const quint32 id = m_session->insert(m_master, kind, QPointF(5.2, 1.9), text, png);
    QVERIFY(id);
    const ReportObject &o = *m_doc.object(id);
    QCOMPARE(o.className, className);
    QCOMPARE(QSizeF(o.width, o.height), size);
    // The drop point 5.2, 1.9 snaps to 5, 2 on the 1-unit grid, whatever the kind.
    QCOMPARE(QPointF(o.left, o.top), QPointF(5, 2));
    if (!shape.isEmpty())
        QCOMPARE(o.shape, shape);
    QCOMPARE(o.text, text);

    // Written and read back, the object is the same kind with its picture.
    const QByteArray after = Fr3Writer::toData(m_doc.report());
    const ReportObject reread =
        Fr3Reader::readData(after).report.pages[0].findBand(QStringLiteral("MasterData1"))->objects.last();
    QCOMPARE(reread.className, className);
    QCOMPARE(reread.name, o.name);
    QCOMPARE(reread.pictureData, png);
    QCOMPARE(QSizeF(reread.width, reread.height), size);
    checkUndoRedo(after);
}

// Placed near or past an edge, a new object is brought onto the page: within its band's
// width, narrowed when wider, never above its band or below its band's end.
void TestDesignInsert::newObjectsStayOnThePage()
{
    const Band &band = *m_doc.band(m_master);
    // Falls back to 190 when the band has no positive width. The same room bounds both the
    // expected positions and the right-edge check.
    const double room = band.width > 0 ? band.width : 190;
    struct Case {
        QPointF at;
        QPointF expected;
    };
    // The first case is explained inline. In the second, a point above and left of the band clamps
    // to its corner 0, 0. In the third, a point 30 below the band's end clamps the top to
    // band.height, because a horizontal line is 0 high and its bottom, top plus 0, then sits on
    // the end.
    const QList<Case> cases = {
        {{room - 5, 1}, {room - 40, 1}}, // a 40 mm line 35 mm past the right edge
        {{-12, -3}, {0, 0}},
        {{10, band.height + 30}, {10, std::max(0.0, band.height - 0)}},
    };
    for (const Case &c : cases) {
        const quint32 id = m_session->insert(m_master, DesignSession::Insert::HorizontalLine, c.at);
        QVERIFY(id);
        const ReportObject &o = *m_doc.object(id);
        // Compared with a tolerance; the failure message prints the position actually given.
        QVERIFY2(std::abs(o.left - c.expected.x()) < 1e-6 && std::abs(o.top - c.expected.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1, %2").arg(o.left).arg(o.top)));
        QVERIFY(o.left + o.width <= room + 1e-6);
    }
    // Wider than the band: as wide as the band.
    const quint32 barcode = m_session->insertBarcode(m_master, QStringLiteral("bcCode128"), QPointF(0, 0));
    ReportObject wide = *m_doc.object(barcode);
    QVERIFY(wide.left + wide.width <= room + 1e-6);
}

void TestDesignInsert::bandsGoWhereTheyArePrepared()
{
    // Band names in the page's stored order, which is the order the checks below read.
    auto names = [this] {
        QStringList out;
        for (const Band &b : m_doc.page(m_page)->bands)
            out << b.name;
        return out;
    };
    // The footer is added first and the header second, yet the expected list puts the header first
    // and the footer last, so the session places a band by its kind, not by call order. The group
    // header lands before MasterData1, and the child, given the master's handle, lands right after
    // it.
    const quint32 footer = m_session->addBand(m_page, Band::Kind::PageFooter);
    const quint32 header = m_session->addBand(m_page, Band::Kind::PageHeader);
    const quint32 group =
        m_session->addBand(m_page, Band::Kind::GroupHeader, {}, QStringLiteral("frxDBDataset1.\"Des_Cap\""));
    const quint32 child = m_session->addBand(m_page, Band::Kind::Child, {}, {}, m_master);
    QVERIFY(footer && header && group && child);
    QCOMPARE(names(),
             (QStringList{QStringLiteral("PageHeader1"), QStringLiteral("ReportTitle1"), QStringLiteral("GroupHeader1"),
                          QStringLiteral("MasterData1"), QStringLiteral("Child1"), QStringLiteral("PageFooter1")}));
    // The group condition string passed to addBand is stored unchanged on the band.
    QCOMPARE(m_doc.band(group)->condition, QStringLiteral("frxDBDataset1.\"Des_Cap\""));
    // Adding a child links it from its parent through childName.
    QCOMPARE(m_doc.band(m_master)->childName, QStringLiteral("Child1"));
    // Each band is one undo step, and no two bands overlap in the editor.
    QCOMPARE(m_doc.undoStack()->count(), 4);
    const QList<Band> bands = m_doc.page(m_page)->bands;
    // Each band must start at or below the previous band's bottom; the failing band's name becomes
    // the message.
    for (int i = 1; i < bands.size(); ++i)
        QVERIFY2(bands.at(i).top >= bands.at(i - 1).top + bands.at(i - 1).height, qPrintable(bands.at(i).name));

    // A data band bound to the letters takes the dataset's component name.
    const quint32 data = m_session->addBand(m_page, Band::Kind::MasterData, QStringLiteral("frxDBDataset1"));
    QCOMPARE(m_doc.band(data)->dataSet, QStringLiteral("frxDBDataset1"));
    QCOMPARE(m_doc.band(data)->className, QStringLiteral("TfrxMasterData"));
    // The template lists the letters already: no second entry.
    QCOMPARE(m_doc.report().datasets.size(), 1);
    // The bytes written now include the data band, so checkUndoRedo unwinds and replays all five
    // steps.
    checkUndoRedo(Fr3Writer::toData(m_doc.report()));
}

void TestDesignInsert::dataBandOnANewLayoutListsItsDataSet()
{
    // "Nuovo" lists no dataset; a band on the letters must add them, or
    // another reader of the template would find the band bound to nothing.
    ReportDocument doc;
    // Uses its own document and session instead of the fixture-based members.
    doc.setReport(BuiltinLayouts::newLayout());
    DesignSession session(&doc);
    const QByteArray before = Fr3Writer::toData(doc.report());
    QVERIFY(doc.report().datasets.isEmpty());
    // Adding the band and listing its dataset must be one undo step, so a single undo removes
    // both.
    session.addBand(doc.pageIds().first(), Band::Kind::MasterData, QStringLiteral("frxDBDataset1"));
    QCOMPARE(doc.undoStack()->count(), 1);
    // Checked on a reread so the dataset entry is in the written text and not only in memory.
    const Report reread = Fr3Reader::readData(Fr3Writer::toData(doc.report())).report;
    QCOMPARE(reread.datasets.size(), 1);
    QCOMPARE(reread.datasets.first().dataSet, QStringLiteral("frxDBDataset1"));
    QCOMPARE(reread.datasets.first().dataSetName, QStringLiteral("frxDBDataset1"));
    doc.undoStack()->undo();
    // One undo restores the exact bytes written before the band was added, dataset list included.
    QCOMPARE(Fr3Writer::toData(doc.report()), before);
}

void TestDesignInsert::removingABandTakesItsObjects()
{
    const quint32 memo3 = elementNamed(m_doc, QStringLiteral("Memo3"));
    const quint32 title = elementNamed(m_doc, QStringLiteral("ReportTitle1"));
    const double titleTop = m_doc.band(title)->top;
    // Gives the title a child so the first removal has a parent link to clear.
    m_session->addBand(m_page, Band::Kind::Child, {}, {}, title);
    const quint32 child = elementNamed(m_doc, QStringLiteral("Child1"));
    const double masterTop = m_doc.band(m_master)->top;
    // Removing a child band clears its parent's childName.
    m_session->removeBand(child);
    QCOMPARE(m_doc.band(title)->childName, QString());
    // Removing MasterData1 removes its objects as well, so Memo3's handle stops resolving.
    m_session->removeBand(m_master);
    QCOMPARE(m_doc.kindOf(m_master), ReportDocument::Kind::None);
    QCOMPARE(m_doc.kindOf(memo3), ReportDocument::Kind::None);
    // Removing the two bands leaves the title's top where it was.
    QCOMPARE(m_doc.band(title)->top, titleTop);
    QVERIFY(masterTop > 0);
    // Three steps: adding the child, removing it, and removing the master.
    QCOMPARE(m_doc.undoStack()->count(), 3);
    const QByteArray after = Fr3Writer::toData(m_doc.report());
    checkUndoRedo(after);
    // Undone, the band comes back with its objects under the same handles.
    m_doc.undoStack()->undo();
    // After checkUndoRedo the stack is fully redone, so this single undo reverses only the
    // master's removal.
    QCOMPARE(m_doc.object(memo3)->text, QStringLiteral("[frxDBDataset1.\"Destinatario\"]"));
}

void TestDesignInsert::arrangeThreeObjects()
{
    // Three boxes of different sizes, the first picked is the reference.
    const quint32 a = m_session->insert(m_master, DesignSession::Insert::Rectangle, QPointF(10, 2));
    const quint32 b = m_session->insert(m_master, DesignSession::Insert::Text, QPointF(70, 6));
    const quint32 c = m_session->insert(m_master, DesignSession::Insert::Ellipse, QPointF(30, 4));
    m_session->select({a, b, c});
    // Steps taken before arranging; the count below adds the arranging edits to it.
    const int steps = m_doc.undoStack()->count();

    // Aligned to a's bottom, 2 + 20 = 22: b's bottom becomes 22, and c, being 20 high, gets a top
    // of 2.
    m_session->align(DesignSession::Align::Bottom);
    QCOMPARE(m_doc.object(b)->top + m_doc.object(b)->height, 22.0);
    QCOMPARE(m_doc.object(c)->top, 2.0);
    // a's centre is 10 + 40 / 2 = 30, so b moves until its centre is at 30.
    m_session->align(DesignSession::Align::HorizontalCentre);
    QCOMPARE(m_doc.object(b)->left + m_doc.object(b)->width / 2, 30.0);
    // c takes a's left of 10.
    m_session->align(DesignSession::Align::Left);
    QCOMPARE(m_doc.object(c)->left, 10.0);
    // b, 5 high, takes a's height of 20.
    m_session->sameHeight();
    QCOMPARE(m_doc.object(b)->height, 20.0);
    // All three are already 40 wide, yet the count of seven steps below includes this call.
    m_session->sameWidth();

    // Spaced evenly across: the outermost stay, the gaps are equal.
    ReportObject wide = *m_doc.object(b);
    // b becomes the rightmost object, from 100 to 110, set directly on the document; this
    // setObject is one more undo step.
    wide.left = 100;
    wide.width = 10;
    m_doc.setObject(wide, QStringLiteral("test"));
    // a ends at 50 and b starts at 100. c, 40 wide, is placed so both gaps are (50 - 40) / 2 = 5,
    // which puts it at a left of 55.
    m_session->spaceEvenly(Qt::Horizontal);
    const double gap1 = m_doc.object(c)->left - (m_doc.object(a)->left + m_doc.object(a)->width);
    const double gap2 = m_doc.object(b)->left - (m_doc.object(c)->left + m_doc.object(c)->width);
    QCOMPARE(m_doc.object(a)->left, 10.0);
    QCOMPARE(m_doc.object(b)->left, 100.0);
    QVERIFY(std::abs(gap1 - gap2) < 1e-9);
    // Seven steps: three aligns, same height, same width, the setObject, and the spacing.
    QCOMPARE(m_doc.undoStack()->count(), steps + 7);

    // Back and front: the order the band paints its objects in.
    auto order = [this] {
        QStringList names;
        for (const ReportObject &o : m_doc.band(m_master)->objects)
            names << o.name;
        return names;
    };
    m_session->select({c});
    // Sending c to the back moves it to the start of the band's list.
    m_session->sendToBack();
    QCOMPARE(order().first(), m_doc.object(c)->name);
    m_session->select({c, a});
    // Bringing c and a to the front moves both to the end of the list.
    m_session->bringToFront();
    // They keep their order among themselves: c was behind a.
    QCOMPARE(order().mid(order().size() - 2), (QStringList{m_doc.object(c)->name, m_doc.object(a)->name}));
    // Reordering leaves both objects selected.
    QCOMPARE(m_session->selection().size(), 2);
    // Checks that every arrange and reorder step undoes to the fixture and redoes to the same
    // text.
    checkUndoRedo(Fr3Writer::toData(m_doc.report()));
}

void TestDesignInsert::textCheckNamesThePlace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // a part of the message; empty: accepted

    QTest::newRow("field") << "[frxDBDataset1.\"Destinatario\"]"
                           << "";
    QTest::newRow("two values and words") << "Pagina [Page#] di [TotalPages#]"
                                          << "";
    QTest::newRow("inline format") << "[Date #dd/mm/yyyy]"
                                   << "";
    QTest::newRow("no expression") << "Spett.le"
                                   << "";
    // The reported position is the 1-based index of the opening bracket of the failing expression.
    // "CAP: " is five characters, so its bracket is the sixth. In the next row, the second
    // expression's bracket is character 12.
    QTest::newRow("unclosed quote") << "CAP: [frxDBDataset1.\"Des_Cap]"
                                    << "dal carattere 6 del testo";
    QTest::newRow("second expression") << "[Page#] di [1 +]"
                                       << "[1 +] (dal carattere 12 del testo)";
    QTest::newRow("unknown function") << "[Pippo(1)]"
                                      << "funzione sconosciuta";
}

// Rows with an empty expectation require no message at all. The others require the expected
// fragment and the phrase "del testo", so every error names its place.
void TestDesignInsert::textCheckNamesThePlace()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString message = checkTemplateText(text);
    if (expected.isEmpty())
        QVERIFY2(message.isEmpty(), qPrintable(message));
    else
        QVERIFY2(message.contains(expected) && message.contains(QStringLiteral("del testo")), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestDesignInsert)
#include "DesignInsertTest.moc"
