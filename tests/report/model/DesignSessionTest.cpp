/*
 * Tests the interactive side of DesignSession: arrow nudges, dragging a selection, resizing by
 * handles and by shift arrows, dragging a band's height, deleting, and how the selection follows
 * document changes. init rereads the test .fr3 fixture into one shared ReportDocument, builds a
 * new session with a 1-unit grid and snapping on, and looks up Memo1 and Memo2. Drag gestures
 * follow a begin call, one or more …To calls, then endDrag. Each test checks how many undo steps a
 * gesture leaves before checkUndoneToOriginal unwinds the stack and compares the written bytes
 * with the fixture.
 */
#include "report/model/DesignSession.h"
#include "common/ReportElements.h"
#include "report/fr3/Fr3Reader.h"
#include "report/fr3/Fr3Writer.h"

#include <QSignalSpy>
#include <QtTest>

using namespace velmora::report;

// Registers the handle enum so resizeByHandles_data can store it in a QTest column.
Q_DECLARE_METATYPE(DesignSession::Handle)

namespace {

// An object's geometry as one rectangle, so whole boxes can be compared or translated in one step.
QRectF boxOf(const ReportObject &o)
{
    return QRectF(o.left, o.top, o.width, o.height);
}

// Compares all four values within 1e-9, because sums built from fine steps such as 0.1 are not
// exact in binary floating point.
bool near(const QRectF &a, const QRectF &b)
{
    return std::abs(a.left() - b.left()) < 1e-9 && std::abs(a.top() - b.top()) < 1e-9
        && std::abs(a.width() - b.width()) < 1e-9 && std::abs(a.height() - b.height()) < 1e-9;
}

} // namespace

class TestDesignSession : public QObject {
    Q_OBJECT

private slots:
    void init();
    void arrowsMoveByStepsAndRunsAreOneStep();
    void dragSnapsTheFirstObjectAndIsOneStep();
    void resizeByHandles_data();
    void resizeByHandles();
    void shiftArrowsResize();
    void bandHeightByDragging();
    void deleteAndUndo();
    void selectionFollowsTheDocument();

private:
    void checkUndoneToOriginal();

    ReportDocument m_doc;
    DesignSession *m_session = nullptr;
    QByteArray m_original;
    quint32 m_memo1 = 0;
    quint32 m_memo2 = 0;
};

void TestDesignSession::init()
{
    QFile file(QStringLiteral(VELMORA_TEST_DATA "/report/document.fr3"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_original = file.readAll();
    m_doc.setReport(Fr3Reader::readData(m_original).report);
    delete m_session;
    m_session = new DesignSession(&m_doc);
    m_session->setGridStep(1.0);
    m_session->setSnapToGrid(true);
    m_memo1 = elementNamed(m_doc, QStringLiteral("Memo1"));
    m_memo2 = elementNamed(m_doc, QStringLiteral("Memo2"));
}

void TestDesignSession::checkUndoneToOriginal()
{
    while (m_doc.undoStack()->canUndo())
        m_doc.undoStack()->undo();
    QCOMPARE(Fr3Writer::toData(m_doc.report()), m_original);
}

void TestDesignSession::arrowsMoveByStepsAndRunsAreOneStep()
{
    const QRectF start = boxOf(*m_doc.object(m_memo1));
    m_session->select({m_memo1});
    // nudge takes dx, dy and whether the step is fine. Two coarse presses right give 2.0 and one
    // fine press down gives 0.1, and the three presses form a single undo step.
    m_session->nudge(1, 0, false);
    m_session->nudge(1, 0, false);
    m_session->nudge(0, 1, true);
    // Arrows move by steps, not onto the grid: 10 template units is not on it.
    QVERIFY(near(boxOf(*m_doc.object(m_memo1)), start.translated(2.0, 0.1)));
    QCOMPARE(m_doc.undoStack()->count(), 1);

    // Thirty fine presses are three millimetres, exactly enough for paper.
    m_session->select({m_memo2});
    for (int i = 0; i < 30; ++i)
        m_session->nudge(1, 0, true);
    QCOMPARE(m_doc.undoStack()->count(), 2);
    // The fixture's first band's second object gives Memo2's starting left, read fresh because the
    // document's copy has moved.
    QVERIFY(std::abs(m_doc.object(m_memo2)->left
                     - (Fr3Reader::readData(m_original).report.pages[0].bands[0].objects[1].left + 3.0))
            < 1e-9);

    // After an undo a new run begins instead of changing the undone step.
    m_doc.undoStack()->undo();
    // The nudge drops the undone step and pushes its own, so the count stays 2 while the index
    // reaches 2.
    m_session->nudge(-1, 0, false);
    QCOMPARE(m_doc.undoStack()->count(), 2);
    QCOMPARE(m_doc.undoStack()->index(), 2);
    checkUndoneToOriginal();
}

void TestDesignSession::dragSnapsTheFirstObjectAndIsOneStep()
{
    const QRectF memo1 = boxOf(*m_doc.object(m_memo1));
    const QRectF memo2 = boxOf(*m_doc.object(m_memo2));
    m_session->select({m_memo1, m_memo2});
    m_session->beginMove();
    // moveTo takes the offset from where beginMove started, not from the last call: only 5.3, 3.6
    // counts, and the earlier 0.7, 0.2 leaves no trace.
    m_session->moveTo(0.7, 0.2);
    m_session->moveTo(5.3, 3.6);
    m_session->endDrag();
    QCOMPARE(m_doc.undoStack()->count(), 1);
    const ReportObject &moved = *m_doc.object(m_memo1);
    // The first object's corner is on the grid, the second kept its distance.
    QCOMPARE(moved.left, std::round(memo1.left() + 5.3));
    QCOMPARE(moved.top, std::round(memo1.top() + 3.6));
    const double dx = moved.left - memo1.left();
    const double dy = moved.top - memo1.top();
    QVERIFY(near(boxOf(*m_doc.object(m_memo2)), memo2.translated(dx, dy)));

    // Without snapping the drag follows the pointer exactly.
    m_session->setSnapToGrid(false);
    m_session->beginMove();
    m_session->moveTo(0.25, -0.05);
    m_session->endDrag();
    QCOMPARE(m_doc.undoStack()->count(), 2);
    QVERIFY(near(boxOf(*m_doc.object(m_memo1)), memo1.translated(dx + 0.25, dy - 0.05)));
    checkUndoneToOriginal();
}

void TestDesignSession::resizeByHandles_data()
{
    QTest::addColumn<DesignSession::Handle>("handle");
    QTest::addColumn<QPointF>("drag");
    QTest::addColumn<bool>("snap");
    QTest::addColumn<QRectF>("expected"); // from a box at 10,20 size 30x5

    using H = DesignSession::Handle;
    // 4.2 moves the right edge from 40 to 44.2, which snaps to 44 and gives a width of 34. In the
    // top-left row the corner moves to 8, 17 while the opposite corner stays at 40, 25.
    QTest::newRow("right edge") << H::Right << QPointF(4.2, 9) << true << QRectF(10, 20, 34, 5);
    QTest::newRow("bottom edge, free") << H::Bottom << QPointF(3, 1.25) << false << QRectF(10, 20, 30, 6.25);
    QTest::newRow("top-left corner") << H::TopLeft << QPointF(-2, -3) << true << QRectF(8, 17, 32, 8);
    QTest::newRow("bottom-right corner") << H::BottomRight << QPointF(1, 1) << true << QRectF(10, 20, 31, 6);
    // The left edge cannot pass the right one: the box keeps a minimum.
    QTest::newRow("left past right") << H::Left << QPointF(50, 0) << false << QRectF(39.9, 20, 0.1, 5);
    // A free top drag of 0.3 lowers the top and shortens the height by the same amount, keeping
    // the bottom at 25.
    QTest::newRow("top, free") << H::Top << QPointF(0, 0.3) << false << QRectF(10, 20.3, 30, 4.7);
}

void TestDesignSession::resizeByHandles()
{
    QFETCH(DesignSession::Handle, handle);
    QFETCH(QPointF, drag);
    QFETCH(bool, snap);
    QFETCH(QRectF, expected);

    ReportObject o = *m_doc.object(m_memo1);
    o.left = 10;
    o.top = 20;
    o.width = 30;
    o.height = 5;
    // Placing the box is an undo step of its own, which is why two steps are expected after the
    // resize.
    m_doc.setObject(o, QStringLiteral("prepara"));
    m_session->setSnapToGrid(snap);
    m_session->select({m_memo1});
    m_session->beginResize(m_memo1, handle);
    // resizeTo is measured from the drag's start: the halfway call is replaced by the final one,
    // not added to it.
    m_session->resizeTo(drag.x() / 2, drag.y() / 2);
    m_session->resizeTo(drag.x(), drag.y());
    m_session->endDrag();
    QVERIFY2(near(boxOf(*m_doc.object(m_memo1)), expected),
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(m_doc.object(m_memo1)->left)
                            .arg(m_doc.object(m_memo1)->top)
                            .arg(m_doc.object(m_memo1)->width)
                            .arg(m_doc.object(m_memo1)->height)));
    QCOMPARE(m_doc.undoStack()->count(), 2);
    checkUndoneToOriginal();
}

void TestDesignSession::shiftArrowsResize()
{
    const QRectF start = boxOf(*m_doc.object(m_memo2));
    m_session->select({m_memo2});
    // resizeBy moves the right or bottom edge. A coarse step adds 1 to the width and a fine step
    // takes 0.1 from the height. The left and top stay put, and both calls make one step.
    m_session->resizeBy(1, 0, false);
    m_session->resizeBy(0, -1, true);
    QVERIFY(near(boxOf(*m_doc.object(m_memo2)), start.adjusted(0, 0, 1.0, -0.1)));
    QCOMPARE(m_doc.undoStack()->count(), 1);
    checkUndoneToOriginal();
}

void TestDesignSession::bandHeightByDragging()
{
    const quint32 band = elementNamed(m_doc, QStringLiteral("ReportTitle1"));
    const double start = m_doc.band(band)->height;
    m_session->beginBandHeight(band);
    // Offsets count from the drag's start: start + 6.6 is snapped to a whole number, and the 2.2
    // call leaves no trace.
    m_session->bandHeightTo(2.2);
    m_session->bandHeightTo(6.6);
    m_session->endDrag();
    QCOMPARE(m_doc.band(band)->height, std::round(start + 6.6));
    QCOMPARE(m_doc.undoStack()->count(), 1);
    // The band's objects are the band's still.
    QCOMPARE(m_doc.band(band)->objects.size(), 3);
    // Dragged above its top, a band is left with no height, never less.
    m_session->beginBandHeight(band);
    m_session->bandHeightTo(-500);
    m_session->endDrag();
    QCOMPARE(m_doc.band(band)->height, 0.0);
    checkUndoneToOriginal();
}

void TestDesignSession::deleteAndUndo()
{
    // Removing two objects at once is one step, and the removed objects leave the selection.
    m_session->select({m_memo2, elementNamed(m_doc, QStringLiteral("Line1"))});
    m_session->removeSelection();
    QVERIFY(m_session->selection().isEmpty());
    QVERIFY(!m_doc.object(m_memo2));
    QCOMPARE(m_doc.undoStack()->count(), 1);
    checkUndoneToOriginal();
    // After the undo the same handle resolves to Memo2 again.
    QCOMPARE(m_doc.object(m_memo2)->name, QStringLiteral("Memo2"));
}

void TestDesignSession::selectionFollowsTheDocument()
{
    QSignalSpy changed(m_session, &DesignSession::selectionChanged);
    ReportObject extra;
    extra.name = QStringLiteral("Memo9");
    const quint32 added =
        m_doc.addObject(elementNamed(m_doc, QStringLiteral("MasterData1")), extra, QStringLiteral("inserisci"));
    // current is the last handle in the list passed to select.
    m_session->select({m_memo1, added});
    QCOMPARE(m_session->current(), added);
    m_doc.undoStack()->undo(); // the new object goes away, and out of the selection
    QCOMPARE(m_session->selection(), QList<quint32>{m_memo1});
    QCOMPARE(m_session->current(), m_memo1);
    // choose makes a band current and clears the object selection.
    m_session->choose(elementNamed(m_doc, QStringLiteral("ReportTitle1")));
    QVERIFY(m_session->selection().isEmpty());
    QCOMPARE(m_doc.kindOf(m_session->current()), ReportDocument::Kind::Band);
    // Three emissions: the select, the undo that drops the added object, and the choose.
    QCOMPARE(changed.size(), 3);
    // Nothing selected: arrows do nothing.
    m_session->nudge(1, 1, false);
    // The stack is at index 0 after the undo, so this shows the nudge pushed nothing.
    QCOMPARE(m_doc.undoStack()->index(), 0);
}

QTEST_GUILESS_MAIN(TestDesignSession)
#include "DesignSessionTest.moc"
