#include "batch/BatchFixture.h"
#include "common/FakePrompts.h"
#include "common/RealKeys.h"

#include "addressbook/AddressBook.h"
#include "batch/FilterHeader.h"
#include "batch/Form_CreaAutomatico.h"
#include "batch/SelectionGrid.h"
#include "letters/WorkingSet.h"
#include "settings/SettingsFile.h"
#include "ui/TableGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velmora;
using batch::TFormCreaAutomatico;
using batchfixture::person;

// The batch window on a real desktop (a window manager, the Italian layout): what Esc
// does, and where the window opens again.
class FormCreaAutomaticoDesktopTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_settingsDir;
    std::unique_ptr<FakePrompts> m_prompts;
    std::unique_ptr<table::Table> m_book;
    std::unique_ptr<letters::WorkingSet> m_letters;
    // Stands for the main window, which owns the batch window.
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<TFormCreaAutomatico> m_window;

    static constexpr int kEntries = 300;

    // A new window, as the main window makes one for each showing, shown and framed.
    void open()
    {
        m_window = std::make_unique<TFormCreaAutomatico>(*m_book, *m_letters, m_main.get());
        showAgain();
    }
    void showAgain(bool framedAgain = true)
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // The window manager has put its frame round it. A window hidden and shown again at
        // once may not hear of its frame again from the window manager on a busy machine:
        // such a showing is checked by its inside.
        if (framedAgain)
            QTRY_VERIFY(m_window->frameGeometry() != m_window->geometry());
        else
            (void)QTest::qWaitFor([this] { return m_window->frameGeometry() != m_window->geometry(); }, 2000);
        QTest::qWait(100);
    }
    batch::SelectionGrid *grid() const { return m_window->grid(); }
    int shownRows() const { return grid()->model()->rowCount(); }
    void clickCell(int row, int column)
    {
        const QRect cell = grid()->visualRect(grid()->model()->index(row, column));
        QVERIFY(grid()->viewport()->rect().contains(cell));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QList<int> tickedRows() const
    {
        QList<int> out;
        for (int r = 0; r < m_window->selectionCopy().table().recordCount(); ++r) {
            if (m_window->selectionCopy().isTicked(r))
                out.append(r);
        }
        return out;
    }
    // Clicks into a widget and waits for it to have the focus.
    static void focusByClick(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton);
        QTRY_VERIFY(w->hasFocus());
    }
    static QString stored(const QString &name)
    {
        const std::unique_ptr<QSettings> s = settings::SettingsFile::open();
        return s ? s->value(QStringLiteral("TFormCreaAutomatico/") + name).toString() : QString();
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_settingsDir = std::make_unique<QTemporaryDir>();
        settings::SettingsFile::useFile(m_settingsDir->filePath(QStringLiteral("velmora.conf")));
        m_prompts = std::make_unique<FakePrompts>();
        m_book = std::make_unique<table::Table>(QStringLiteral("Clienti"), addressbook::AddressBook::clientiFields());
        QList<batchfixture::Entry> entries;
        const QStringList cities{QStringLiteral("ROMA"), QStringLiteral("PARMA"), QStringLiteral("MILANO")};
        for (int i = 0; i < kEntries; ++i)
            entries.append(person(QStringLiteral("Cliente %1").arg(i, 3, 10, QLatin1Char('0')), cities.at(i % 3)));
        batchfixture::fillBook(*m_book, entries);
        m_letters = std::make_unique<letters::WorkingSet>();
        m_letters->open();
        m_main = std::make_unique<QWidget>();
        m_main->setWindowTitle(QStringLiteral("Velmora"));
        m_main->setGeometry(100, 80, 900, 700);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }
    void cleanup()
    {
        m_window.reset();
        m_main.reset();
        m_letters.reset();
        m_book.reset();
        m_prompts.reset();
        settings::SettingsFile::useFile(QString());
        m_settingsDir.reset();
    }

    // Esc in a box of the filter row empties it and the filter with it; the window stays
    // open with its ticks.
    void escInAFilterCellClearsTheFilter()
    {
        open();
        clickCell(0, 0);
        clickCell(2, 0);
        QCOMPARE(tickedRows(), (QList<int>{0, 2}));
        QLineEdit *names = grid()->filterHeader()->filterBox(2);
        focusByClick(names);
        QVERIFY(realkeys::type(QStringLiteral("cliente 01")));
        QTRY_COMPARE(shownRows(), 10);
        QVERIFY(realkeys::press({QStringLiteral("Escape")}));
        QTRY_COMPARE(shownRows(), kEntries);
        QVERIFY(names->text().isEmpty());
        QVERIFY(m_window->filterBox()->text().isEmpty());
        QVERIFY(!m_window->filterSwitch()->isChecked());
        QVERIFY(m_window->isVisible());
        QCOMPARE(tickedRows(), (QList<int>{0, 2}));
    }

    // The same in the filter box under the grid.
    void escInTheFilterBoxClearsTheFilter()
    {
        open();
        clickCell(1, 0);
        focusByClick(m_window->filterBox());
        QVERIFY(realkeys::type(QStringLiteral("Citta = 'PARMA'")));
        QVERIFY(realkeys::press({QStringLiteral("Return")}));
        QTRY_COMPARE(shownRows(), kEntries / 3);
        QVERIFY(m_window->filterSwitch()->isChecked());
        QVERIFY(realkeys::press({QStringLiteral("Escape")}));
        QTRY_COMPARE(shownRows(), kEntries);
        QVERIFY(m_window->filterBox()->text().isEmpty());
        QVERIFY(m_window->isVisible());
        QCOMPARE(tickedRows(), (QList<int>{1}));
    }

    // Esc anywhere else is "Chiudi": the window is hidden the same way, its post office
    // kept, its copy and ticks left as they are for the same window's next showing.
    void escElsewhereIsChiudi_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Chiudi") << "Chiudi";
        QTest::newRow("Esc in the grid") << "grid";
        QTest::newRow("Esc in the sender list") << "senders";
        QTest::newRow("Esc in the post office") << "office";
    }
    void escElsewhereIsChiudi()
    {
        QFETCH(QString, how);
        open();
        clickCell(3, 0);
        focusByClick(m_window->postOffice());
        QVERIFY(realkeys::type(QStringLiteral("Parma Centro")));
        const QPoint placed = m_window->geometry().topLeft();
        if (how == QLatin1String("Chiudi")) {
            QTest::mouseClick(m_window->button(QStringLiteral("Button4")), Qt::LeftButton);
        } else {
            if (how == QLatin1String("grid"))
                clickCell(5, 2);
            else if (how == QLatin1String("senders"))
                QTest::mouseClick(m_window->senderList()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
            QVERIFY(realkeys::press({QStringLiteral("Escape")}));
        }
        QTRY_VERIFY(!m_window->isVisible());
        QCOMPARE(m_window->result(), int(QDialog::Rejected));
        QCOMPARE(stored(QStringLiteral("PDJUfficio_Text")), QStringLiteral("Parma Centro"));
        QVERIFY(m_window->selectionCopy().isOpen());
        showAgain(false);
        QCOMPARE(tickedRows(), (QList<int>{3}));
        QCOMPARE(m_window->geometry().topLeft(), placed);
    }

    // Moved by its title bar, the window opens where it was left, three times running,
    // each time as a new window the way the main window makes it.
    void reopensWhereItWasLeft()
    {
        open();
        const QRect first = m_window->frameGeometry();
        // Nothing kept yet: centred on the desktop, frame and all.
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        QVERIFY((first.center() - centre).manhattanLength() <= 2);
        // Dragged by the title bar, as the clerk does.
        const QPoint grip(first.center().x(), first.top() + (m_window->geometry().top() - first.top()) / 2);
        const QPoint target = first.topLeft() + QPoint(-230, -140);
        QVERIFY(realkeys::run({QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y()),
                               QStringLiteral("mousedown"), QStringLiteral("1")}));
        QVERIFY(realkeys::run(
            {QStringLiteral("mousemove"), QString::number(grip.x() - 115), QString::number(grip.y() - 70)}));
        QVERIFY(realkeys::run({QStringLiteral("mousemove"), QString::number(grip.x() - 230),
                               QString::number(grip.y() - 140), QStringLiteral("mouseup"), QStringLiteral("1")}));
        QTRY_COMPARE(m_window->frameGeometry().topLeft(), target);
        QTest::mouseClick(m_window->button(QStringLiteral("Button4")), Qt::LeftButton);
        QTRY_VERIFY(!m_window->isVisible());
        for (int opening = 1; opening <= 3; ++opening) {
            open();
            QCOMPARE(m_window->frameGeometry().topLeft(), target);
            QCOMPARE(m_window->frameGeometry().size(), first.size());
            QVERIFY(realkeys::press({QStringLiteral("Escape")}));
            QTRY_VERIFY(!m_window->isVisible());
        }
    }

    // A place kept on a screen that is no longer attached (or at a corner beyond this
    // one) opens on this screen, whole.
    void aPlaceOffTheScreensComesBack_data()
    {
        QTest::addColumn<QPoint>("kept");
        QTest::newRow("right and below") << QPoint(5000, 3000);
        QTest::newRow("left and above") << QPoint(-2500, -1800);
        QTest::newRow("half off the right edge") << QPoint(1300, 200);
    }
    void aPlaceOffTheScreensComesBack()
    {
        QFETCH(QPoint, kept);
        const QScreen *screen = QGuiApplication::primaryScreen();
        {
            const std::unique_ptr<QSettings> s = settings::SettingsFile::open();
            QVERIFY(s);
            s->beginGroup(QStringLiteral("TFormCreaAutomatico"));
            s->setValue(QStringLiteral("PixelsPerInch"), QString::number(qRound(screen->logicalDotsPerInch())));
            s->setValue(
                QStringLiteral("NormPos"),
                QStringLiteral("%1,%2,%3,%4").arg(kept.x()).arg(kept.y()).arg(kept.x() + 900).arg(kept.y() + 600));
        }
        open();
        const QRect frame = m_window->frameGeometry();
        QVERIFY2(
            screen->availableGeometry().contains(frame),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    }
};

QTEST_MAIN(FormCreaAutomaticoDesktopTest)
#include "FormCreaAutomaticoDesktopTest.moc"
