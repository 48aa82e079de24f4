// The column panel and the spreadsheet import, driven through the address-book window.
#include "addressbook/ColumnPanel.h"
#include "AddressBookFixture.h"
#include "addressbook/AnagraficaClienti.h"
#include "common/FakePrompts.h"
#include "settings/SettingsFile.h"
#include "table/SqliteTableFile.h"
#include "ui/QtPrompts.h"
#include "ui/TableGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

using namespace velmora;
using addressbook::ColumnPanel;
using addressbook::TAnagaClienti;
using addressbook::AddressBook;

// Drives the address-book window. Each test opens a fresh folder and book through open() and
// triggers the import menu's actions by object name. FakePrompts records what the window asked,
// reported and wrote.
class ColumnPanelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AddressBook> m_data;
    std::unique_ptr<FakePrompts> m_prompts;
    // A QPointer, so it reads null once the window has been deleted; cleanup can then delete it
    // again, since deleting a null pointer does nothing.
    QPointer<TAnagaClienti> m_window;

    // The book's table file in the current temporary folder; each open() makes a new folder, so
    // this path changes from test to test.
    QString bookPath() const { return QDir(m_dir->path()).filePath(QStringLiteral("Clienti.d")); }
    ColumnPanel *panel() { return m_window->columnPanel(); }

    void open(int entries)
    {
        // The fake prompts are made before the window, so the window's dialogs are answered by the
        // test.
        m_prompts = std::make_unique<FakePrompts>();
        m_dir = std::make_unique<QTemporaryDir>();
        // Each entry is named Voce n with the city Roma, and all are written before the book opens
        // its file.
        QList<fixture::Person> people;
        for (int i = 1; i <= entries; ++i)
            people.append({QStringLiteral("Voce %1").arg(i), QStringLiteral("Roma"), {}, {}});
        fixture::writeBook(m_dir->path(), people);
        m_data = std::make_unique<AddressBook>(m_dir->path());
        QVERIFY(!m_data->DataModuleCreate());
        m_window = new TAnagaClienti(*m_data, m_dir->path());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // The action is found by object name in the import menu and triggered synchronously, so the
    // import and its dialogs have run by the time this returns.
    void menu(const char *objectName)
    {
        QAction *a = m_window->importMenu()->findChild<QAction *>(QLatin1String(objectName));
        QVERIFY(a);
        a->trigger();
    }

    // The box is clicked to give it focus and the text is typed key by key, so the box's own input
    // rules apply; boxesTakeCapitalsUpToFour shows lower case turned to capitals and a fifth
    // letter dropped.
    void typeBox(const char *objectName, const QString &text)
    {
        QLineEdit *box = panel()->box(QLatin1String(objectName));
        QVERIFY(box);
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(box, text);
    }

    // Always the same name, foglio.csv, written over in the test's own folder.
    QString writeSheet(const QByteArray &content)
    {
        const QString path = QDir(m_dir->path()).filePath(QStringLiteral("foglio.csv"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }

private slots:
    // Nothing typed into the column boxes by one test comes back in the next.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs after each test: the window is deleted first, then the fake prompts, while the next
    // open() replaces the book and the folder.
    void cleanup()
    {
        delete m_window;
        m_prompts.reset();
    }

    void showAndHide()
    {
        open(2);
        QVERIFY(!panel()->isVisible());
        // The list's height is taken before the panel opens; showing the panel has to take room
        // from the list.
        const int listHeight = m_window->list()->height();
        menu("ConfiguracolonneExcel1");
        QVERIFY(panel()->isVisible());
        // qWait(0) lets pending layout work run before any size is measured.
        QTest::qWait(0);
        QVERIFY(m_window->list()->height() < listHeight);
        // Every label has its room: none is drawn narrower than its text.
        for (QLabel *label : panel()->findChildren<QLabel *>())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        QVERIFY(panel()->emptyFirstBox()->width() >= panel()->emptyFirstBox()->sizeHint().width());
        // Defaults: first data row 2 and Azzera not ticked.
        QCOMPARE(panel()->firstRowBox()->value(), 2);
        QVERIFY(!panel()->emptyFirstBox()->isChecked());
        QTest::mouseClick(panel()->closeButton(), Qt::LeftButton);
        QVERIFY(!panel()->isVisible());
    }

    // The column letters and "Azzera anagrafiche" come back at the next opening; Importo,
    // Note and the first row do not.
    void columnsComeBackAtTheNextOpening()
    {
        QTemporaryDir settingsDir;
        // Settings go to a file in a temporary folder, so the test reads back only what it saved
        // itself.
        settings::SettingsFile::useFile(settingsDir.filePath(QStringLiteral("velmora.conf")));
        open(0);
        menu("ConfiguracolonneExcel1");
        typeBox("IDDescrizione", QStringLiteral("b"));
        typeBox("IDNCivico", QStringLiteral("d"));
        typeBox("IDNote", QStringLiteral("k"));
        // Clicked at a point near the box's left edge, halfway down.
        QTest::mouseClick(panel()->emptyFirstBox(), Qt::LeftButton, {},
                          QPoint(6, panel()->emptyFirstBox()->height() / 2));
        QVERIFY(panel()->emptyFirstBox()->isChecked());
        m_window->close();
        delete m_window;

        // A second window on the same book reads the saved settings while it is built, so the
        // settings file is set back only after it is shown.
        m_window = new TAnagaClienti(*m_data, m_dir->path());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        settings::SettingsFile::useFile(QString());
        // The letters come back in capitals; Note's letter does not come back, Azzera's tick does,
        // and the panel starts hidden.
        QCOMPARE(panel()->box(QStringLiteral("IDDescrizione"))->text(), QStringLiteral("B"));
        QCOMPARE(panel()->box(QStringLiteral("IDNCivico"))->text(), QStringLiteral("D"));
        QCOMPARE(panel()->box(QStringLiteral("IDNote"))->text(), QString());
        QVERIFY(panel()->emptyFirstBox()->isChecked());
        QVERIFY(!panel()->isVisible());
    }

    void boxesTakeCapitalsUpToFour()
    {
        open(0);
        menu("ConfiguracolonneExcel1");
        typeBox("IDDescrizione", QStringLiteral("ab"));
        typeBox("IDNote", QStringLiteral("xyzwv"));
        QCOMPARE(panel()->box(QStringLiteral("IDDescrizione"))->text(), QStringLiteral("AB"));
        QCOMPARE(panel()->box(QStringLiteral("IDNote"))->text(), QStringLiteral("XYZW"));
        // Tab order: Numero, Descrizione, Indirizzo, N° Civico, Cap, Città ...
        QLineEdit *numero = panel()->box(QStringLiteral("IDCodice"));
        QTest::mouseClick(numero, Qt::LeftButton);
        QStringList order;
        // Each pass records the focused box and then presses Tab, so order[0] is IDCodice and 14
        // stops are recorded.
        for (int i = 0; i < 14; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(order.mid(0, 6),
                 QStringList({"IDCodice", "IDDescrizione", "IDIndirizzo", "IDNCivico", "IDCap", "IDCitta"}));
        // Positions 10 to 13 run through the amount box and end on the Azzera check box.
        QCOMPARE(order.mid(10, 4), QStringList({"IDImporto", "IDContatto", "CurrencyEdit1", "CheckAzzera"}));
    }

    // Small letters in a box, empty rows skipped, the first entry current, the message with the count.
    void importFromTheWindow_data()
    {
        QTest::addColumn<bool>("emptyFirst");
        QTest::newRow("append") << false;
        QTest::newRow("Azzera") << true;
    }
    void importFromTheWindow()
    {
        QFETCH(bool, emptyFirst);
        open(10);
        menu("ConfiguracolonneExcel1");
        typeBox("IDDescrizione", QStringLiteral("b"));
        if (emptyFirst)
            QTest::mouseClick(panel()->emptyFirstBox(), Qt::LeftButton, {},
                              QPoint(5, panel()->emptyFirstBox()->height() / 2));
        QCOMPARE(panel()->emptyFirstBox()->isChecked(), emptyFirst);
        // Another record is made current first, so the later check that record 0 is current shows
        // the import moved it there.
        m_data->clienti().last();
        // The names are in the second column; the row holding only the separator and the blank
        // line are skipped, so 3 rows are added.
        m_prompts->fileNames << writeSheet("N;Nome\n1;Uno\n;\n2;Due\n\n3;Tre\n");
        menu("Importadatidaexcel1");
        // The question names what "Azzera anagrafiche" is about to delete, and the copy.
        const QString plain = QStringLiteral("Sei sicuro di importare le anagrafiche da file excel?");
        // Exactly one question is asked; with Azzera ticked it adds the number of entries to
        // delete, 10, and the copy's name.
        QCOMPARE(m_prompts->asked,
                 QStringList{emptyFirst ? plain
                                     + QStringLiteral("\n\n\"Azzera anagrafiche\" è selezionato: le 10 "
                                                      "anagrafiche ora presenti nella rubrica saranno "
                                                      "cancellate (una copia resta in Clienti.d.bak).")
                                        : plain});
        QCOMPARE(m_prompts->informations, QStringList{"Sono stati importati n° 3 anagrafiche"});
        const QString backup = bookPath() + QStringLiteral(".bak");
        // The copy exists only when the book was emptied, and then holds the 10 entries from
        // before.
        QCOMPARE(QFileInfo::exists(backup), emptyFirst);
        if (emptyFirst) {
            AddressBook copy(m_dir->path());
            QVERIFY(!table::SqliteTableFile(backup).read(copy.clienti()));
            QCOMPARE(copy.clienti().recordCount(), 10);
        }
        QCOMPARE(m_data->clienti().recordCount(), emptyFirst ? 3 : 13);
        QCOMPARE(m_data->clienti().recNo(), 0);
        QCOMPARE(m_window->list()->model()->rowCount(), emptyFirst ? 3 : 13);
        m_data->clienti().last();
        QCOMPARE(m_data->clienti().value(QStringLiteral("Codice")).toInt(), emptyFirst ? 3 : 13);
        QCOMPARE(m_data->clienti().value(QStringLiteral("Descrizione")).toString(), QStringLiteral("Tre"));
        // The import leaves no pending edit on the table.
        QVERIFY(!m_data->clienti().hasUncommittedChanges());
    }

    void nothingHappensWhenRefused_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("box");
        QTest::newRow("No to the question") << int(ui::Prompts::Answer::No) << "B";
        // No file name is queued on the fake prompts, so the file dialog gives none and the import
        // stops there.
        QTest::newRow("file dialog cancelled") << int(ui::Prompts::Answer::Yes) << "B";
        // B2 is refused before the question and before any file dialog: no folder is asked for,
        // and the single error names Indirizzo.
        QTest::newRow("box not a column") << int(ui::Prompts::Answer::Yes) << "B2";
    }
    void nothingHappensWhenRefused()
    {
        QFETCH(int, answer);
        QFETCH(QString, box);
        open(4);
        const QByteArray before = fixture::fileBytes(bookPath());
        menu("ConfiguracolonneExcel1");
        typeBox("IDIndirizzo", box);
        // Azzera is ticked in every case, so an unchanged book also shows that nothing was
        // emptied.
        QTest::mouseClick(panel()->emptyFirstBox(), Qt::LeftButton, {},
                          QPoint(5, panel()->emptyFirstBox()->height() / 2));
        m_prompts->answers << ui::Prompts::Answer(answer);
        menu("Importadatidaexcel1");
        QVERIFY(m_prompts->informations.isEmpty());
        if (box == QLatin1String("B2")) {
            QVERIFY(m_prompts->dialogFolders.isEmpty());
            QCOMPARE(m_prompts->errors.size(), 1);
            QVERIFY(m_prompts->errors.first().contains(QStringLiteral("\"Indirizzo\"")));
        }
        QCOMPARE(m_data->clienti().recordCount(), 4);
        QCOMPARE(fixture::fileBytes(bookPath()), before);
    }

    // An unreadable file with Azzera ticked: the book and its file stay exactly as they were.
    void unreadableFileWithAzzera()
    {
        open(4);
        const QByteArray before = fixture::fileBytes(bookPath());
        menu("ConfiguracolonneExcel1");
        typeBox("IDDescrizione", QStringLiteral("A"));
        QTest::mouseClick(panel()->emptyFirstBox(), Qt::LeftButton, {},
                          QPoint(5, panel()->emptyFirstBox()->height() / 2));
        QVERIFY(panel()->emptyFirstBox()->isChecked());
        // A fixture file the import cannot read, with Azzera ticked.
        m_prompts->fileNames << QStringLiteral(VELMORA_TEST_DATA "/spreadsheet/damaged.xls");
        menu("Importadatidaexcel1");
        QVERIFY(m_prompts->informations.isEmpty());
        QCOMPARE(m_prompts->errors.size(), 1);
        QVERIFY2(m_prompts->errors.first().startsWith(QStringLiteral("Impossibile leggere il file \"damaged.xls\"")),
                 qPrintable(m_prompts->errors.first()));
        QCOMPARE(m_data->clienti().recordCount(), 4);
        QCOMPARE(m_window->list()->model()->rowCount(), 4);
        QCOMPARE(fixture::fileBytes(bookPath()), before);
        // Writing the book now still gives the same bytes, so the failed import left no change
        // waiting in memory.
        QVERIFY(!m_data->write());
        QCOMPARE(fixture::fileBytes(bookPath()), before);
    }

    // Rows left out are listed in the real final window, which copies and saves the list.
    void rejectedRowsInTheFinalWindow()
    {
        open(2);
        // The file dialogs still answered by the test, the final window the real one.
        class RealListPrompts : public FakePrompts {
        public:
            // Records the call as the fake does, then shows the real list window, so the test can
            // press its buttons.
            void informationWithList(QWidget *parent, const QString &text, const QString &heading,
                                     const QStringList &lines, const QString &saveName) override
            {
                FakePrompts::informationWithList(parent, text, heading, lines, saveName);
                ui::QtPrompts().informationWithList(parent, text, heading, lines, saveName);
            }
        };
        m_prompts.reset(); // its end puts the real boxes back: first, then the new one
        m_prompts = std::make_unique<RealListPrompts>();
        menu("ConfiguracolonneExcel1");
        typeBox("IDDescrizione", QStringLiteral("a"));
        typeBox("IDCap", QStringLiteral("c"));
        typeBox("IDImporto", QStringLiteral("f"));
        const QString csv = QStringLiteral(VELMORA_TEST_DATA "/addressbook/clienti-excel-it.csv");
        m_prompts->fileNames << csv;
        // What Copy and Save produce: a heading line with the count, then one line per rejected
        // row, ending in a newline; the window's list shows only the rejection lines.
        const QString listed = QStringLiteral("Righe non importate: 1\n"
                                              "Riga 4, Importo (colonna F): \"dieci\" non è un importo valido\n");
        const QString saved = QDir(m_dir->path()).filePath(QStringLiteral("scarti"));
        QString shownText, shownList, copied;
        // Filled in while the final window is open. The watcher below skips the progress window,
        // which is modal too, and acts only on the modal named ListInformation.
        bool closed = false;
        // The progress window is modal too: wait for the final one.
        NextModal<QWidget> information(
            [&](QWidget *modal) {
                // The checks run in an inner lambda, so a failing QVERIFY returns from that lambda
                // alone; the window can then still be closed below, and the menu trigger can
                // return.
                [&] {
                    shownText = modal->findChild<QLabel *>(QStringLiteral("ListInformationText"))->text();
                    auto *list = modal->findChild<QPlainTextEdit *>(QStringLiteral("ListInformationList"));
                    shownList = list->toPlainText();
                    QVERIFY(list->isReadOnly());
                    QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("ListInformationCopy")),
                                      Qt::LeftButton);
                    copied = QGuiApplication::clipboard()->text();
                    // A folder that does not exist: the save fails, says why, and the window stays.
                    QPushButton *save = modal->findChild<QPushButton *>(QStringLiteral("ListInformationSave"));
                    m_prompts->fileNames << QDir(m_dir->path()).filePath(QStringLiteral("manca/scarti.txt"));
                    QTest::mouseClick(save, Qt::LeftButton);
                    QCOMPARE(m_prompts->errors.size(), 1);
                    QVERIFY2(m_prompts->errors.first().startsWith(QStringLiteral("Impossibile salvare il file")),
                             qPrintable(m_prompts->errors.first()));
                    QVERIFY(modal->isVisible());
                    // The second save goes to scarti, and the saved file appears as scarti.txt.
                    m_prompts->fileNames << saved;
                    QTest::mouseClick(save, Qt::LeftButton);
                    QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("ListInformationOk")),
                                      Qt::LeftButton);
                    // OK must close the window.
                    closed = !modal->isVisible();
                }();
                if (modal->isVisible()) // a check above failed: the test goes on to report it
                    modal->close();
            },
            [](QWidget *modal) { return modal->objectName() == QLatin1String("ListInformation"); });
        menu("Importadatidaexcel1");
        // The watcher is stopped once the import has returned from the menu trigger.
        information.stop();
        QVERIFY(closed);
        QCOMPARE(shownText, QStringLiteral("Sono stati importati n° 4 anagrafiche"));
        QCOMPARE(shownList, QStringLiteral("Riga 4, Importo (colonna F): \"dieci\" non è un importo valido"));
        QCOMPARE(copied, listed);
        // The saved file holds the same text as the clipboard.
        QCOMPARE(QString::fromUtf8(fixture::fileBytes(saved + QStringLiteral(".txt"))), listed);
        // The save dialog proposed a name beside the sheet.
        QCOMPARE(m_prompts->dialogFolders.last(),
                 QStringLiteral(VELMORA_TEST_DATA "/addressbook/clienti-excel-it-righe-non-importate.txt"));
        // The 2 entries from open() plus the 4 rows read from the sheet; the last of these has Cap
        // 40 padded to 00040.
        QCOMPARE(m_data->clienti().recordCount(), 6);
        m_data->clienti().last();
        QCOMPARE(m_data->clienti().value(QStringLiteral("Cap")).toString(), QStringLiteral("00040"));
    }

    // The cancel button of the progress window stops the import; what was added stays and is reported.
    void cancelInTheProgressWindow()
    {
        open(2);
        // A heading and 2000 rows, so the import is still running when the progress window shows
        // its cancel button.
        QByteArray sheet = "descrizione\n";
        for (int i = 0; i < 2000; ++i)
            sheet += "Riga " + QByteArray::number(i) + "\n";
        m_prompts->fileNames << writeSheet(sheet);
        bool clicked = false;
        // An interval of 0 fires on every pass of the event loop that runs while the import is in
        // progress, and clicks Cancel only once, as soon as it is visible.
        QTimer poll;
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, [&] {
            auto *progress = m_window->findChild<QProgressDialog *>(QStringLiteral("ImportProgress"));
            QPushButton *cancel = progress ? progress->findChild<QPushButton *>() : nullptr;
            if (!clicked && cancel && cancel->isVisible()) {
                QTest::mouseClick(cancel, Qt::LeftButton);
                clicked = true;
            }
        });
        poll.start();
        // With every box empty the columns go by the heading in the first row.
        menu("Importadatidaexcel1");
        poll.stop();
        QVERIFY(clicked);
        QCOMPARE(m_prompts->informations.size(), 1);
        // The entries beyond the 2 from open() are the imported ones; the cancel has to land after
        // at least one row and before the last.
        const int added = m_data->clienti().recordCount() - 2;
        QVERIFY(added >= 1 && added < 2000);
        QCOMPARE(m_prompts->informations.first(), QStringLiteral("Sono stati importati n° %1 anagrafiche").arg(added));
        // A reopened book has the same count, so the rows added before the cancel were written to
        // the file.
        AddressBook reopened(m_dir->path());
        QVERIFY(!reopened.DataModuleCreate());
        QCOMPARE(reopened.clienti().recordCount(), 2 + added);
    }
};

// A full application is needed, since these tests show windows and use the clipboard.
QTEST_MAIN(ColumnPanelTest)
#include "ColumnPanelTest.moc"
