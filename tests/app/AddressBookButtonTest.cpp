/*
 * Clicks the main window's TeButton2 twice on a one-entry address book. Each click must open a
 * TAnagaClienti window that the global addressbook::AnagaClienti points at and that lists the
 * stored entry. Closing it with SpeedItem14 must destroy it. The data module is handed over
 * through the global DataModule1 before the main window is built and is cleared at the end.
 */
#include "addressbook/AddressBookFixture.h"
#include "common/FakePrompts.h"

#include "addressbook/AnagraficaClienti.h"
#include "addressbook/AddressBook.h"
#include "app/Form_Principale.h"
#include "ui/TableGrid.h"

#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

using namespace velmora;
using addressbook::TAnagaClienti;

// "Anagrafica Mittenti/Destinatari" opens a new address-book window each time, which
// is gone once closed; the entries live on in the data module.
class AddressBookButtonTest : public QObject {
    Q_OBJECT
private slots:
    void opensAFreshWindowEachTime()
    {
        // Keeps standard paths away from the user's real folders while the test runs.
        QStandardPaths::setTestModeEnabled(true);
        FakePrompts prompts;
        QTemporaryDir dir;
        fixture::writeBook(dir.path(), {{QStringLiteral("Rossi Mario"), QStringLiteral("PARMA"), {}, {}}});
        addressbook::AddressBook data(dir.path());
        // DataModuleCreate gives a false value on success.
        QVERIFY(!data.DataModuleCreate());
        // Set before the main window is built; it points at a stack object, hence the reset to
        // nullptr before returning.
        addressbook::DataModule1 = &data;
        app::TFormPrincipale form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *button = form.findChild<QPushButton *>(QStringLiteral("TeButton2"));
        QVERIFY(button);

        // QPointer becomes null once its window is deleted, which the final checks rely on.
        QList<QPointer<TAnagaClienti>> seen;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(fixture::whileOpen<TAnagaClienti>([&] { QTest::mouseClick(button, Qt::LeftButton); },
                                                      [&](TAnagaClienti *w) {
                                                          seen.append(w);
                                                          QCOMPARE(addressbook::AnagaClienti, w);
                                                          QCOMPARE(w->list()->model()->rowCount(), 1);
                                                          QTest::mouseClick(w->button(QStringLiteral("SpeedItem14")),
                                                                            Qt::LeftButton);
                                                      }));
            // Lets pending events, such as the deferred deletion of the closed window, run before
            // the next click.
            QTest::qWait(0);
        }
        QCOMPARE(seen.size(), 2);
        // Both windows are gone, not just hidden.
        QVERIFY(seen.at(0).isNull());
        QVERIFY(seen.at(1).isNull());
        addressbook::DataModule1 = nullptr;
    }
};

QTEST_MAIN(AddressBookButtonTest)
#include "AddressBookButtonTest.moc"
