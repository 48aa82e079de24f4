/*
 * Tests the municipality lookup opened from the TAnagaClienti window's city button. Each test
 * writes a temporary folder holding a book of people and, optionally, a six-row municipality list
 * or a copy of the installed one. It then opens the window and presses the button, acting on the
 * lookup through a callback while it is open. Afterwards the checks read the client table's city,
 * postcode and province and its state. The small list has two ROMA rows and names that sort
 * BUSSERO before BUSSETO, so ordering, prefix search and postcode search can be told apart.
 * cleanup removes the window first, then the data it shows, then the folder.
 */
#include "addressbook/AddressBookFixture.h"
#include "common/FakePrompts.h"

#include "addressbook/AnagraficaClienti.h"
#include "addressbook/EntryPanel.h"
#include "municipalities/Comuni_Form.h"
#include "ui/TableGrid.h"

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

using namespace velmora;
using addressbook::TAnagaClienti;
using addressbook::AddressBook;
using municipalities::TFormComuni;
using table::Table;

namespace {

// 30 characters: the entry's city keeps 25.
const QString kLongName = QStringLiteral("CASTELNUOVO DI VAL DI CECINA X");

} // namespace

class ComuniFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AddressBook> m_data;
    std::unique_ptr<FakePrompts> m_prompts;
    // A QPointer becomes null if the window is destroyed, so the delete in cleanup then acts on a
    // null pointer and does nothing.
    QPointer<TAnagaClienti> m_window;

    Table &clienti() { return m_data->clienti(); }

    // Small writes the six-row list below, None writes no list, and Shipped copies the installed
    // Comuni.d.
    enum class List { Small, None, Shipped };
    // Kept for the tests that only choose between the small list (true) and no list at all
    // (false).
    void open(const QList<fixture::Person> &people, bool withComuni = true)
    {
        open(people, withComuni ? List::Small : List::None);
    }
    // Each call makes a fresh temporary folder, and the files must be written there before
    // AddressBook is built on that path.
    void open(const QList<fixture::Person> &people, List list)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        fixture::writeBook(m_dir->path(), people);
        if (list == List::Shipped) {
            // The whole list the program installs: 8,570 rows.
            QVERIFY(QFile::copy(QDir(QStringLiteral(VELMORA_PROGRAM_DIR)).filePath(QStringLiteral("Comuni.d")),
                                QDir(m_dir->path()).filePath(QStringLiteral("Comuni.d"))));
        } else if (list == List::Small) {
            // The rows are written out of name order, so the lookup's own ordering can be checked.
            // The two ROMA rows differ only in postcode (00199 and 00118), and kLongName exceeds
            // the entry's 25-character city.
            fixture::writeComuni(m_dir->path(),
                                 {{QStringLiteral("ROMA"), QStringLiteral("RM"), QStringLiteral("00199")},
                                  {QStringLiteral("BUSSETO"), QStringLiteral("PR"), QStringLiteral("43011")},
                                  {kLongName, QStringLiteral("PI"), QStringLiteral("56041")},
                                  {QStringLiteral("ALBA"), QStringLiteral("CN"), QStringLiteral("12051")},
                                  {QStringLiteral("ROMA"), QStringLiteral("RM"), QStringLiteral("00118")},
                                  {QStringLiteral("BUSSERO"), QStringLiteral("MI"), QStringLiteral("20060")}});
        }
        m_data = std::make_unique<AddressBook>(m_dir->path());
        // The negated check expects DataModuleCreate to return a false value when it opens the
        // data.
        QVERIFY(!m_data->DataModuleCreate());
        // Made with new and held only by the QPointer, so its lifetime ends in cleanup.
        m_window = new TAnagaClienti(*m_data, m_dir->path());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    QWidget *editor(const char *field) { return m_window->panel()->editor(QString::fromLatin1(field)); }
    // Presses the "Località" row's button; `inside` works on the lookup while it is open.
    bool lookup(const std::function<void(TFormComuni *)> &inside)
    {
        // The click is the step that opens the lookup, and `inside` then runs on it; every caller
        // checks the returned bool with QVERIFY.
        return fixture::whileOpen<TFormComuni>(
            [&] { QTest::mouseClick(m_window->panel()->cityButton(), Qt::LeftButton); }, inside);
    }
    // Clicks the centre of column 0 of the given view row, so the row must be visible; with six
    // rows it always is.
    static void selectRow(TFormComuni *w, int row)
    {
        const QRect r = w->grid()->visualRect(w->grid()->model()->index(row, 0));
        QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {}, r.center());
    }
    QStringList cityCapProvince()
    {
        // Order is city, postcode, province, matching lists such as {"BUSSETO", "43011", "PR"}.
        return {clienti().value(QStringLiteral("Citta")).toString(), clienti().value(QStringLiteral("Cap")).toString(),
                clienti().value(QStringLiteral("Provincia")).toString()};
    }

private slots:
    void init()
    {
        // Test mode points QStandardPaths at test locations, so settings the program writes stay
        // out of the user's real ones.
        QStandardPaths::setTestModeEnabled(true);
        m_prompts = std::make_unique<FakePrompts>();
    }
    void cleanup()
    {
        delete m_window.data();
        m_data.reset();
        m_dir.reset();
        m_prompts.reset();
    }

    void opensOrderedByNameOnTheFirstRow()
    {
        open({{QStringLiteral("Rossi"), {}, {}, {}}});
        QStringList firstNames;
        QVERIFY(lookup([&](TFormComuni *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Comuni"));
            // ALBA is written fourth but shows first, so the lookup sorts by name on opening.
            QCOMPARE(w->grid()->model()->index(0, 0).data().toString(), QStringLiteral("ALBA"));
            QCOMPARE(w->comuni().recNo(), 0);
            QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->grid()));
            // The three columns share the list's width as 100 : 20 : 50.
            const QHeaderView *h = w->grid()->horizontalHeader();
            // For 100 : 20 : 50, column 0 is five times column 1 and twice column 2. For example,
            // 510 pixels split as 300, 60 and 150; the tolerances allow for rounding.
            QVERIFY(qAbs(h->sectionSize(0) - 5 * h->sectionSize(1)) <= 5);
            QVERIFY(qAbs(2 * h->sectionSize(2) - h->sectionSize(0)) <= 6);
            // Clicking the postcode title re-sorts by postcode, so the second ROMA row, with
            // 00118, comes first.
            QTest::mouseClick(w->grid()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              w->grid()->titleRect(2).center());
            QCOMPARE(w->grid()->model()->index(0, 2).data().toString(), QStringLiteral("00118"));
            // Sorted by province, CN (ALBA) is the smallest of CN, MI, PI, PR and RM.
            QTest::mouseClick(w->grid()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              w->grid()->titleRect(1).center());
            QCOMPARE(w->grid()->model()->index(0, 1).data().toString(), QStringLiteral("CN"));
            QTest::mouseClick(w->closeButton(), Qt::LeftButton);
        }));
        // Opened again after the column sorts, the lookup is back on name order with the sort
        // marker on the name column.
        QVERIFY(lookup([&](TFormComuni *w) {
            QCOMPARE(w->grid()->model()->index(0, 0).data().toString(), QStringLiteral("ALBA"));
            QCOMPARE(w->comuni().order(), QStringLiteral("COMUNE"));
            QCOMPARE(w->grid()->sortMarker(), 0);
        }));
        // Closing without choosing leaves the client table out of editing.
        QCOMPARE(clienti().state(), Table::State::Browse);
    }

    // "&Inserisci", Enter and a double-click fill the entry alike, without storing it.
    void insertFillsTheEntry_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Inserisci") << "button";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("double-click") << "double";
    }
    void insertFillsTheEntry()
    {
        QFETCH(QString, how);
        open({{QStringLiteral("Rossi"), QStringLiteral("PARMA"), {}, {}}});
        const QByteArray before = fixture::fileBytes(QDir(m_dir->path()).filePath(QStringLiteral("Clienti.d")));
        QVERIFY(lookup([&](TFormComuni *w) {
            // Whichever of the three ways is used, the same row is chosen, so the expected result
            // is the same.
            selectRow(w, 3); // kLongName; the order is ALBA, BUSSERO, BUSSETO, CASTELNUOVO..., ROMA, ROMA
            if (how == QLatin1String("button")) {
                QTest::mouseClick(w->insertButton(), Qt::LeftButton);
            } else if (how == QLatin1String("enter")) {
                QTest::keyClick(w->grid(), Qt::Key_Return);
            } else {
                const QRect r = w->grid()->visualRect(w->grid()->model()->index(3, 0));
                QTest::mouseDClick(w->grid()->viewport(), Qt::LeftButton, {}, r.center());
            }
        }));
        // Only the first 25 characters of the 30-character name reach the city, while the postcode
        // and province come from the same row.
        QCOMPARE(cityCapProvince(), QStringList({kLongName.left(25), "56041", "PI"}));
        QCOMPARE(clienti().state(), Table::State::Edit);
        QCOMPARE(qobject_cast<QLineEdit *>(editor("Citta"))->text(), kLongName.left(25));
        QVERIFY(m_window->button(QStringLiteral("BotConferma"))->isEnabled());
        // The client file is unchanged byte for byte: filling the entry puts it in Edit without
        // saving it.
        QCOMPARE(fixture::fileBytes(QDir(m_dir->path()).filePath(QStringLiteral("Clienti.d"))), before);
    }

    void chiudiLeavesTheEntry()
    {
        open({{QStringLiteral("Rossi"), QStringLiteral("PARMA"), {}, {}}});
        QVERIFY(lookup([&](TFormComuni *w) {
            // A row is selected before closing, to show that selection alone fills nothing.
            selectRow(w, 1);
            QTest::mouseClick(w->closeButton(), Qt::LeftButton);
        }));
        QCOMPARE(clienti().state(), Table::State::Browse);
        QCOMPARE(clienti().value(QStringLiteral("Citta")).toString(), QStringLiteral("PARMA"));
    }

    void fillsANewEntryBeingTyped()
    {
        open({{QStringLiteral("Rossi"), QStringLiteral("PARMA"), {}, {}}});
        // The later Insert check confirms that this button starts a new entry, into which Numero
        // and Descrizione are typed before the lookup.
        QTest::mouseClick(m_window->button(QStringLiteral("SpeedItem7")), Qt::LeftButton);
        QTest::keyClicks(editor("Numero"), QStringLiteral("12"));
        QTest::keyClick(editor("Numero"), Qt::Key_Return);
        QTest::keyClicks(editor("Descrizione"), QStringLiteral("Nuovo cliente"));
        QVERIFY(lookup([&](TFormComuni *w) {
            selectRow(w, 2);
            QTest::mouseClick(w->insertButton(), Qt::LeftButton);
        }));
        // The lookup fills only the three city fields of the new entry and keeps the values
        // already typed and its Insert state.
        QCOMPARE(clienti().state(), Table::State::Insert);
        QCOMPARE(clienti().value(QStringLiteral("Descrizione")).toString(), QStringLiteral("Nuovo cliente"));
        QCOMPARE(clienti().value(QStringLiteral("Numero")).toString(), QStringLiteral("12"));
        QCOMPARE(cityCapProvince(), QStringList({"BUSSETO", "43011", "PR"}));
        QTest::mouseClick(m_window->button(QStringLiteral("BotConferma")), Qt::LeftButton);
        // Confirming stores the new entry beside Rossi, and it gets code 2.
        QCOMPARE(clienti().recordCount(), 2);
        QCOMPARE(clienti().value(QStringLiteral("Codice")).toInt(), 2);
    }

    void anEmptyBookStartsANewEntryWithOnlyTheThreeValues()
    {
        open({});
        // With nothing moved, Enter takes the first row by name, ALBA.
        QVERIFY(lookup([&](TFormComuni *w) { QTest::keyClick(w->grid(), Qt::Key_Return); }));
        QCOMPARE(clienti().state(), Table::State::Insert);
        QCOMPARE(cityCapProvince(), QStringList({"ALBA", "12051", "CN"}));
        for (int f = 0; f < clienti().fieldCount(); ++f) {
            const QString name = clienti().field(f).name;
            // Codice is left out with the three filled fields, so only the other fields must stay
            // null on the new entry.
            if (name != QLatin1String("Citta") && name != QLatin1String("Cap") && name != QLatin1String("Provincia")
                && name != QLatin1String("Codice"))
                QVERIFY2(clienti().value(f).isNull(), qPrintable(name));
        }
    }

    // The lookup opens on what the city row holds, in the entry's province when it has one;
    // typing a postcode in "Cap" finds it.
    void searchesForTheTypedCityAndByPostcode()
    {
        open({{QStringLiteral("Rossi"), {}, {}, {}}});
        QTest::mouseClick(editor("Citta"), Qt::LeftButton);
        // With no province, "busse" lands on the first name beginning with it, BUSSERO, which
        // sorts before BUSSETO.
        QTest::keyClicks(editor("Citta"), QStringLiteral("busse"));
        QVERIFY(lookup([&](TFormComuni *w) {
            QCOMPARE(w->comuni().value(QStringLiteral("COMUNE")).toString(), QStringLiteral("BUSSERO"));
        }));
        QTest::mouseClick(editor("Provincia"), Qt::LeftButton);
        QTest::keyClicks(editor("Provincia"), QStringLiteral("pr"));
        QTest::mouseClick(editor("Citta"), Qt::LeftButton);
        qobject_cast<QLineEdit *>(editor("Citta"))->selectAll();
        // selectAll makes the typing replace the earlier "busse"; with province "pr" set, the
        // search now lands on BUSSETO, the PR row.
        QTest::keyClicks(editor("Citta"), QStringLiteral("busse"));
        QVERIFY(lookup([&](TFormComuni *w) {
            QCOMPARE(w->comuni().value(QStringLiteral("COMUNE")).toString(), QStringLiteral("BUSSETO"));
            // Moves the cursor to the postcode column on the same row, so typing searches
            // postcodes. "0011" matches 00118, not 00199.
            w->grid()->setCurrentIndex(w->grid()->model()->index(w->grid()->currentIndex().row(), 2));
            QTest::keyClicks(w->grid(), QStringLiteral("0011"));
            QCOMPARE(w->comuni().value(QStringLiteral("CODAVVPOST")).toString(), QStringLiteral("00118"));
            QTest::mouseClick(w->insertButton(), Qt::LeftButton);
        }));
        // All three values come from the chosen ROMA row; the "pr" typed earlier is overwritten by
        // RM.
        QCOMPARE(cityCapProvince(), QStringList({"ROMA", "00118", "RM"}));
        QCOMPARE(qobject_cast<QLineEdit *>(editor("Citta"))->text(), QStringLiteral("ROMA"));
    }

    // On the list the program installs, the lookup opens on the entry's own municipality
    // (not on a longer name that begins with it) and on its postcode, in sight, so that
    // Enter leaves a right postcode as it is.
    void opensOnTheEntrysOwnPostcode_data()
    {
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("postcode");
        QTest::addColumn<QStringList>("filled");
        QTest::newRow("Rome, 00184") << "Roma"
                                     << "00184" << QStringList{"ROMA", "00184", "RM"};
        QTest::newRow("Forlì") << QString::fromUtf8("Forlì") << ""
                               << QStringList{QString::fromUtf8("FORLÌ"), "47121", "FC"};
        QTest::newRow("FORLI', 47122") << "FORLI'"
                                       << "47122" << QStringList{QString::fromUtf8("FORLÌ"), "47122", "FC"};
        QTest::newRow("Milan, 20139") << "milano"
                                      << "20139" << QStringList{"MILANO", "20139", "MI"};
    }
    void opensOnTheEntrysOwnPostcode()
    {
        QFETCH(QString, city);
        QFETCH(QString, postcode);
        QFETCH(QStringList, filled);
        open({{QStringLiteral("Rossi"), city, {}, {}}}, List::Shipped);
        // Cap is typed only for rows that give a postcode. Without one, Forlì is expected on
        // 47121.
        if (!postcode.isEmpty()) {
            QTest::mouseClick(editor("Cap"), Qt::LeftButton);
            QTest::keyClicks(editor("Cap"), postcode);
        }
        QVERIFY(lookup([&](TFormComuni *w) {
            // More than 8000 rows shows the whole installed list was read, not the small one.
            QVERIFY(w->grid()->model()->rowCount() > 8000);
            QCOMPARE(w->comuni().value(QStringLiteral("COMUNE")).toString(), filled.at(0));
            QCOMPARE(w->comuni().value(QStringLiteral("CODAVVPOST")).toString(), filled.at(1));
            // The current row must lie wholly inside the viewport, not just be current off-screen.
            const QRect row = w->grid()->visualRect(w->grid()->currentIndex());
            QVERIFY(w->grid()->viewport()->rect().contains(row));
            QTest::keyClick(w->grid(), Qt::Key_Return);
        }));
        QCOMPARE(cityCapProvince(), filled);
    }

    void missingListSaysSoAndStaysEmpty()
    {
        // false means no Comuni.d is written, so the lookup has nothing to read.
        open({{QStringLiteral("Rossi"), QStringLiteral("PARMA"), {}, {}}}, false);
        QVERIFY(lookup([&](TFormComuni *w) {
            QCOMPARE(w->grid()->model()->rowCount(), 0);
            // Inserisci is pressed on an empty list to see what it does with no row.
            QTest::mouseClick(w->insertButton(), Qt::LeftButton);
        }));
        // Exactly one error is shown, and it names the missing file.
        QCOMPARE(m_prompts->errors.size(), 1);
        QVERIFY(m_prompts->errors.at(0).contains(QStringLiteral("Comuni.d")));
        QCOMPARE(clienti().state(), Table::State::Edit);
        // The entry is in Edit, and Rossi's PARMA has been replaced by three empty values.
        QCOMPARE(cityCapProvince(), QStringList({"", "", ""}));
    }
};

QTEST_MAIN(ComuniFormTest)
#include "ComuniFormTest.moc"
