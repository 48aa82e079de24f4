/*
 * Checks that closing the main window while the address book holds posted but unwritten changes
 * asks the address book's own three-way question, and that the answer decides both whether the
 * window closes and what reaches the file. Each test builds a fresh temporary folder holding a
 * two-client book and a settings file. It then opens an AddressBook on that folder, installs it as
 * the global DataModule1, and shows an active main window; cleanup undoes these steps in reverse
 * order. The data-driven test edits the first client's name, closes the window in one of three
 * ways, and answers the real box through whenModalShows. It then compares the name held in memory
 * with the name read back from the table file.
 */
#include "addressbook/AddressBookFixture.h"
#include "common/ModalBox.h"

#include "addressbook/AddressBook.h"
#include "app/Form_Principale.h"
#include "settings/SettingsFile.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

using namespace velmora;
using addressbook::AddressBook;
using table::Table;

// Closing the program while the address book holds changes not yet written (a window that
// changed it without writing): the real three-way box of the address book is asked, on
// "Chiudi Programma" and on the window's close box alike.
class MainWindowCloseDesktopTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AddressBook> m_data;
    std::unique_ptr<app::TFormPrincipale> m_form;

    // Reads the Clienti table from the folder's Clienti.d into a separate Table, not through the
    // open book, so it shows only what was actually written to disk.
    QString nameOnFile()
    {
        Table t(QStringLiteral("Clienti"), AddressBook::clientiFields());
        // A true result from read() is taken as a failure here, and the marker text returned then
        // matches none of the expected names.
        if (table::SqliteTableFile(QDir(m_dir->path()).filePath(QStringLiteral("Clienti.d"))).read(t))
            return QStringLiteral("<illeggibile>");
        return t.rowValue(0, t.fieldIndex(QStringLiteral("Descrizione"))).toString();
    }
    // Row 0 of the in-memory table holds a posted edit whether or not it has reached the file, so
    // it differs from nameOnFile() exactly while a change is pending.
    QString nameInBook()
    {
        return m_data->clienti().rowValue(0, m_data->clienti().fieldIndex(QStringLiteral("Descrizione"))).toString();
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Settings go to a file inside the test folder, so whatever the window stores on closing
        // is dropped along with the folder.
        settings::SettingsFile::useFile(m_dir->filePath(QStringLiteral("velmora.conf")));
        fixture::writeBook(m_dir->path(),
                           {{QStringLiteral("Rossi Mario"), QStringLiteral("PARMA"), {}, {}},
                            {QStringLiteral("Bianchi Anna"), QStringLiteral("BUSSETO"), {}, {}}});
        m_data = std::make_unique<AddressBook>(m_dir->path());
        // DataModuleCreate() returns false on success, as the negated check shows.
        QVERIFY(!m_data->DataModuleCreate());
        // Installed before the window is built, and cleared in cleanup only after the window is
        // gone.
        addressbook::DataModule1 = m_data.get();
        m_form = std::make_unique<app::TFormPrincipale>();
        // Kept off so a close only hides the window: m_form stays its only owner, and isVisible()
        // tells whether a close went through.
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // The window must be active for the Ctrl+Q key click to reach its shortcut.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }
    void cleanup()
    {
        // The form goes first, then the global pointer, then the book, so at no point is the
        // window alive with the book already deleted.
        m_form.reset();
        addressbook::DataModule1 = nullptr;
        m_data.reset();
        settings::SettingsFile::useFile(QString());
        m_dir.reset();
    }

    // Each row gives how the close is started, the button text to click ("Esc" means the Escape
    // key instead), whether the window ends up hidden, and the name expected in memory and on
    // file.
    void closingAsksForTheAddressBook_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("inBook");
        QTest::addColumn<QString>("onFile");
        // Sì writes the edit, so memory and file both hold "Rossi Maria"; No closes and leaves the
        // file at "Rossi Mario".
        QTest::newRow("Chiudi Programma, Sì") << "Chiudi Programma"
                                              << "&Sì" << true << "Rossi Maria"
                                              << "Rossi Maria";
        QTest::newRow("close box, No") << "close box"
                                       << "&No" << true << "Rossi Mario"
                                       << "Rossi Mario";
        // Annulla keeps the window open with the edit still pending: "Rossi Maria" in memory,
        // "Rossi Mario" on file.
        QTest::newRow("Chiudi Programma, Annulla") << "Chiudi Programma"
                                                   << "Annulla" << false << "Rossi Maria"
                                                   << "Rossi Mario";
        // An Escape on the box is treated like Annulla.
        QTest::newRow("close box, box dismissed") << "close box"
                                                  << "Esc" << false << "Rossi Maria"
                                                  << "Rossi Mario";
        QTest::newRow("Ctrl+Q, Sì") << "Ctrl+Q"
                                    << "&Sì" << true << "Rossi Maria"
                                    << "Rossi Maria";
        QTest::newRow("Ctrl+Q, Annulla") << "Ctrl+Q"
                                         << "Annulla" << false << "Rossi Maria"
                                         << "Rossi Mario";
    }
    void closingAsksForTheAddressBook()
    {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        QFETCH(QString, inBook);
        QFETCH(QString, onFile);
        Table &clienti = m_data->clienti();
        clienti.first();
        clienti.edit();
        clienti.setValue(QStringLiteral("Descrizione"), QStringLiteral("Rossi Maria"));
        // post() puts the new name into the in-memory table only; the file keeps "Rossi Mario"
        // until the close question is answered.
        QVERIFY(clienti.post());

        QString asked;
        // The handler is registered before the close is started, because the box is modal and the
        // click or close call does not return until the box has been answered.
        whenModalShows([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            asked = box->text();
            if (answer == QLatin1String("Esc")) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *b : box->buttons()) {
                // Button texts are compared exactly, accelerator ampersand included, which is why
                // the rows carry "&Sì" and "&No".
                if (b->text() == answer)
                    QTest::mouseClick(b, Qt::LeftButton);
            }
        });
        // "Chiudi Programma" is the window's button named PDJGradButton1.
        if (how == QLatin1String("Chiudi Programma"))
            QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("PDJGradButton1")), Qt::LeftButton);
        else if (how == QLatin1String("Ctrl+Q"))
            QTest::keyClick(m_form.get(), Qt::Key_Q, Qt::ControlModifier);
        else
            m_form->close();
        QCOMPARE(asked, QStringLiteral("Salvare le modifiche all'anagrafica?"));
        // With delete-on-close off, a hidden window means the close went through.
        QCOMPARE(!m_form->isVisible(), closes);
        QCOMPARE(nameInBook(), inBook);
        // Read back from disk, so this checks the write itself and not just the in-memory table.
        QCOMPARE(nameOnFile(), onFile);
    }

    // Nothing pending: the program closes without a word about the address book.
    void nothingPendingAsksNothing()
    {
        // Any modal that does appear is closed at once so it cannot block the test; seen() then
        // reports whether one came.
        NextModal<QWidget> question([](QWidget *modal) { modal->close(); });
        m_form->close();
        // The short wait lets a box that was queued rather than shown at once appear before the
        // check.
        QTest::qWait(50);
        QVERIFY(!question.seen());
        QVERIFY(!m_form->isVisible());
    }
};

QTEST_MAIN(MainWindowCloseDesktopTest)
#include "MainWindowCloseDesktopTest.moc"
