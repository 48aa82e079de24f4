#include "addressbook/AddressBookFixture.h"
#include "batch/BatchFixture.h"
#include "common/FakePrompts.h"

#include "addressbook/AddressBook.h"
#include "addressbook/AnagraficaClienti.h"
#include "batch/Form_CreaAutomatico.h"
#include "batch/SelectionGrid.h"
#include "letters/WorkingSet.h"
#include "municipalities/Comuni_Form.h"
#include "settings/SettingsFile.h"
#include "ui/TableGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTemporaryDir>

#include <memory>

using namespace velmora;

// A click on the row cut by the bottom edge of a list, on a real screen: the row
// highlighted must be the current row (and, for the lists over a table, the table's
// current entry), also once the list has brought the row into sight.
class GridClickDesktopTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakePrompts> m_prompts;

    // Rows of the list cut by its bottom edge: makes sure one is cut with a few pixels on
    // each side (changing the row height a little if needed) and returns it.
    static int halfVisibleRow(QTableView *view)
    {
        view->scrollToTop();
        QHeaderView *rows = view->verticalHeader();
        for (int attempt = 0; attempt < 12; ++attempt) {
            QCoreApplication::processEvents();
            const int bottom = view->viewport()->height();
            const int row = view->rowAt(bottom - 1);
            if (row >= 0) {
                const QRect r = view->visualRect(view->model()->index(row, 0));
                const int shown = bottom - r.top();
                if (shown >= 4 && r.height() - shown >= 4)
                    return row;
            }
            rows->setDefaultSectionSize(rows->defaultSectionSize() + 3);
        }
        return -1;
    }

    struct Click {
        int row = -1;
        QPoint at;
    };
    // Presses and releases the mouse in the visible part of the half-visible row.
    static Click clickHalfVisibleRow(QTableView *view, int column)
    {
        Click click;
        click.row = halfVisibleRow(view);
        if (click.row < 0)
            return click;
        const QRect cell = view->visualRect(view->model()->index(click.row, column));
        click.at = QPoint(cell.center().x(), (cell.top() + view->viewport()->height()) / 2);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, click.at);
        return click;
    }
    // The one highlighted row, -1 when none or several.
    static int highlightedRow(QTableView *view)
    {
        QSet<int> rows;
        for (const QModelIndex &i : view->selectionModel()->selectedIndexes())
            rows.insert(i.row());
        return rows.size() == 1 ? *rows.begin() : -1;
    }
    // Waits until the view has brought the pressed row into sight (after the double-click
    // interval).
    static void waitForTheScroll() { QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 300); }
    static void checkAgree(ui::TableGrid *grid, int row)
    {
        QCOMPARE(grid->currentIndex().row(), row);
        QCOMPARE(highlightedRow(grid), row);
        QCOMPARE(grid->gridModel()->tableRow(row), grid->table()->recNo());
        QCOMPARE(grid->gridModel()->currentGridRow(), row);
    }
    static QList<fixture::Person> people(int count)
    {
        QList<fixture::Person> out;
        for (int i = 0; i < count; ++i)
            out.append({QStringLiteral("Cliente %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("ALBA"), {}, {}});
        return out;
    }
    static void showActive(QWidget *w)
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        settings::SettingsFile::useFile(m_dir->filePath(QStringLiteral("velmora.conf")));
        m_prompts = std::make_unique<FakePrompts>();
    }
    void cleanup()
    {
        settings::SettingsFile::useFile(QString());
        m_prompts.reset();
        m_dir.reset();
    }

    void addressBookList()
    {
        fixture::writeBook(m_dir->path(), people(400));
        addressbook::AddressBook data(m_dir->path());
        QVERIFY(!data.DataModuleCreate());
        auto window = std::make_unique<addressbook::TAnagaClienti>(data, m_dir->path());
        showActive(window.get());
        ui::TableGrid *list = window->list();
        const Click click = clickHalfVisibleRow(list, 0);
        QVERIFY(click.row > 0);
        checkAgree(list, click.row);
        if (QTest::currentTestFailed())
            return;
        // The press itself did not move the rows under the pointer.
        QCOMPARE(list->indexAt(click.at).row(), click.row);
        QCOMPARE(data.clienti().value(QStringLiteral("Descrizione")).toString(),
                 QStringLiteral("Cliente %1").arg(click.row, 3, 10, QLatin1Char('0')));
        waitForTheScroll();
        checkAgree(list, click.row);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(list->viewport()->rect().contains(list->visualRect(list->model()->index(click.row, 0))));
    }

    // "&Inserisci" writes the postcode of the row highlighted.
    void municipalityLookup()
    {
        fixture::writeBook(m_dir->path(), people(1));
        QList<QStringList> comuni;
        for (int i = 0; i < 500; ++i)
            comuni.append({QStringLiteral("COMUNE %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("PR"),
                           QStringLiteral("%1").arg(10000 + i)});
        fixture::writeComuni(m_dir->path(), comuni);
        addressbook::AddressBook data(m_dir->path());
        QVERIFY(!data.DataModuleCreate());
        municipalities::TFormComuni lookup(data.clienti(), m_dir->path());
        showActive(&lookup);
        ui::TableGrid *grid = lookup.grid();
        const Click click = clickHalfVisibleRow(grid, 0);
        QVERIFY(click.row > 0);
        checkAgree(grid, click.row);
        if (QTest::currentTestFailed())
            return;
        const QString highlightedPostcode = grid->model()->index(highlightedRow(grid), 2).data().toString();
        QCOMPARE(highlightedPostcode, QString::number(10000 + click.row));
        QTest::mouseClick(lookup.insertButton(), Qt::LeftButton);
        QCOMPARE(data.clienti().value(QStringLiteral("Cap")).toString(), highlightedPostcode);
    }

    // Both lists of the batch window: the sender list over the book, the selection grid
    // over the window's copy.
    void batchLists()
    {
        table::Table book(QStringLiteral("Clienti"), addressbook::AddressBook::clientiFields());
        QList<batchfixture::Entry> entries;
        for (int i = 0; i < 400; ++i)
            entries.append(batchfixture::person(QStringLiteral("Cliente %1").arg(i, 3, 10, QLatin1Char('0'))));
        batchfixture::fillBook(book, entries);
        letters::WorkingSet letters;
        letters.open();
        batch::TFormCreaAutomatico window(book, letters);
        showActive(&window);

        ui::TableGrid *senders = window.senderList();
        const Click sender = clickHalfVisibleRow(senders, 0);
        QVERIFY(sender.row > 0);
        checkAgree(senders, sender.row);
        if (QTest::currentTestFailed())
            return;
        waitForTheScroll();
        checkAgree(senders, sender.row);
        if (QTest::currentTestFailed())
            return;

        batch::SelectionGrid *grid = window.grid();
        const Click entry = clickHalfVisibleRow(grid, 2);
        QVERIFY(entry.row > 0);
        QCOMPARE(grid->currentIndex().row(), entry.row);
        QCOMPARE(highlightedRow(grid), entry.row);
        waitForTheScroll();
        QCOMPARE(grid->currentIndex().row(), entry.row);
        QCOMPARE(highlightedRow(grid), entry.row);
    }
};

QTEST_MAIN(GridClickDesktopTest)
#include "GridClickDesktopTest.moc"
