// The address-book window on a desk with the Italian keyboard: the "Importo" row typed
// with real keys, and its questions answered with a reflex Enter.
#include "AddressBookFixture.h"
#include "common/RealBoxKeys.h"
#include "common/RealKeys.h"

#include "addressbook/AddressBook.h"
#include "addressbook/AnagraficaClienti.h"
#include "addressbook/EntryPanel.h"
#include "ui/BoundLineEdit.h"

#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace velmora;
using addressbook::TAnagaClienti;
using addressbook::AddressBook;

// Each test gets a fresh folder with two entries, a data module and a shown, active window, all
// torn down again in cleanup.
class EntryPanelDesktopTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AddressBook> m_data;
    // A QPointer reads as null if the window is deleted elsewhere.
    QPointer<TAnagaClienti> m_window;

    table::Table &clienti() { return m_data->clienti(); }
    ui::BoundLineEdit *amountRow()
    {
        // qobject_cast yields null if the editor is not a BoundLineEdit, and the test checks for
        // this before typing.
        return qobject_cast<ui::BoundLineEdit *>(m_window->panel()->editor(QStringLiteral("ImportoEsecutore")));
    }
    double storedAmount() { return clienti().value(QStringLiteral("ImportoEsecutore")).toDouble(); }

private slots:
    void initTestCase()
    {
        // Test mode sends QStandardPaths lookups to test locations instead of the user's real
        // ones.
        QStandardPaths::setTestModeEnabled(true);
        // With the Italian locale the comma is the decimal separator and the point is the
        // thousands separator.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        fixture::writeBook(m_dir->path(),
                           {{QStringLiteral("Rossi Mario"), QStringLiteral("PARMA"), {}, {}},
                            {QStringLiteral("Bianchi Anna"), QStringLiteral("ALBA"), {}, {}}});
        m_data = std::make_unique<AddressBook>(m_dir->path());
        QVERIFY(!m_data->DataModuleCreate());
        m_window = new TAnagaClienti(*m_data, m_dir->path());
        m_window->show();
        // Real key events go to the active window, so the test waits until the window is both
        // exposed and active.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void cleanup()
    {
        // The window was built on m_data, so it is deleted before the data module.
        delete m_window.data();
        m_data.reset();
        m_dir.reset();
    }

    void amountTypedWithRealKeys_data()
    {
        QTest::addColumn<QStringList>("keys"); // X key names, or one text to type
        QTest::addColumn<bool>("typed");
        QTest::addColumn<double>("stored");

        // On this layout the keypad decimal key must give the decimal separator: 3, decimal, 2, 5
        // is stored as 3.25.
        QTest::newRow("keypad decimal") << QStringList{"3", "KP_Decimal", "2", "5"} << false << 3.25;
        QTest::newRow("typed point") << QStringList{"12.50"} << true << 12.5;
        // "1.250" uses the point as a thousands separator, so it is read as 1250, while "12.50"
        // gives 12.5.
        QTest::newRow("thousands point") << QStringList{"1.250"} << true << 1250.0;
    }

    void amountTypedWithRealKeys()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, typed);
        QFETCH(double, stored);

        ui::BoundLineEdit *row = amountRow();
        QVERIFY(row);
        m_window->panel()->focusRow(QStringLiteral("ImportoEsecutore"));
        QTRY_COMPARE(QApplication::focusWidget(), row);
        // A single text is typed as a string; otherwise each entry is pressed as a named key.
        QVERIFY(typed ? realkeys::type(keys.constFirst()) : realkeys::press(keys));
        // A refusal note, if the row has one, must not be showing after valid input.
        QVERIFY(!row->refusalNote() || !row->refusalNote()->isVisible());
        // Enter takes the row and moves on; "Conferma" stores and writes the entry.
        QVERIFY(realkeys::press({QStringLiteral("Return")}));
        QCOMPARE(storedAmount(), stored);
        QTest::mouseClick(m_window->button(QStringLiteral("BotConferma")), Qt::LeftButton);
        // Conferma must leave the table browsing with the same amount stored.
        QCOMPARE(clienti().state(), table::Table::State::Browse);
        QCOMPARE(storedAmount(), stored);
    }

    // "Cancella" throws the entry away for good: Enter answers No. "&Duplica" loses nothing:
    // Enter answers Yes.
    void enterAnswersAsTheStakesSay()
    {
        const QByteArray before = fixture::fileBytes(QDir(m_dir->path()).filePath(QStringLiteral("Clienti.d")));
        // The box is answered with Return, so its default button decides the outcome.
        RealBoxSeen seen = answerRealBox(QStringLiteral("Return"), [&] {
            QTest::mouseClick(m_window->button(QStringLiteral("SpeedItem8")), Qt::LeftButton);
        });
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QStringLiteral("Sei sicuro di cancella la voce?"));
        QVERIFY(seen.closedByKey);
        // With No as the default, nothing is deleted: both entries remain and the file bytes are
        // unchanged.
        QCOMPARE(seen.defaultButton, QStringLiteral("&No"));
        QCOMPARE(clienti().recordCount(), 2);
        QCOMPARE(fixture::fileBytes(QDir(m_dir->path()).filePath(QStringLiteral("Clienti.d"))), before);

        seen = answerRealBox(QStringLiteral("Return"), [&] {
            QTest::mouseClick(m_window->button(QStringLiteral("SpeedItem11")), Qt::LeftButton);
        });
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QStringLiteral("Sicuro di duplicare la voce selezionata?"));
        QVERIFY(seen.closedByKey);
        QCOMPARE(seen.defaultButton, QStringLiteral("&Sì"));
        // With Yes as the default, the copy is made and waits in insert state with the copied
        // description.
        QCOMPARE(clienti().state(), table::Table::State::Insert); // the copy, not yet stored
        QCOMPARE(clienti().value(QStringLiteral("Descrizione")).toString(), QStringLiteral("Rossi Mario"));
    }
};

QTEST_MAIN(EntryPanelDesktopTest)
#include "EntryPanelDesktopTest.moc"
