/*
 * Clicks the main window's TeButton1 twice on a two-entry address book and checks each showing of
 * the batch window. Each showing must be modal and pointed at by the global
 * batch::FormCreaAutomatico. Its first row must start unticked, become ticked by a click on its
 * cell, and close with Button4. FormActivate is called between showings and supplies a different
 * window for the next one, so a tick left in the first is not seen in the second. Closing this way
 * leaves the main window's working set empty.
 */
#include "addressbook/AddressBookFixture.h"
#include "common/FakePrompts.h"

#include "addressbook/AddressBook.h"
#include "app/Form_Principale.h"
#include "batch/Form_CreaAutomatico.h"
#include "batch/SelectionGrid.h"
#include "batch/SelectionGridModel.h"

#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace velmora;
using batch::TFormCreaAutomatico;

// "Importa Esecutori/Mittenti" shows the batch window modally; every activation of the
// main window makes the next one, so each showing starts from the address book as stored.
class BatchButtonTest : public QObject {
    Q_OBJECT
private slots:
    void eachShowingIsANewWindowOnTheBookAsItStands()
    {
        QStandardPaths::setTestModeEnabled(true);
        FakePrompts prompts;
        QTemporaryDir dir;
        fixture::writeBook(dir.path(), {{QStringLiteral("Rossi Mario"), QStringLiteral("PARMA"), {}, {}},
                                        {QStringLiteral("Verdi Anna"), QStringLiteral("ROMA"), {}, {}}});
        addressbook::AddressBook data(dir.path());
        QVERIFY(!data.DataModuleCreate());
        addressbook::DataModule1 = &data;
        app::TFormPrincipale form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *button = form.findChild<QPushButton *>(QStringLiteral("TeButton1"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Importa Esecutori/Mittenti"));

        QList<QPointer<TFormCreaAutomatico>> seen;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(fixture::whileOpen<TFormCreaAutomatico>(
                [&] { QTest::mouseClick(button, Qt::LeftButton); },
                [&](TFormCreaAutomatico *w) {
                    seen.append(w);
                    QVERIFY(w->isModal());
                    QCOMPARE(batch::FormCreaAutomatico, w);
                    // Column 0 of the first row holds the tick box.
                    const QModelIndex tick = w->grid()->model()->index(0, 0);
                    // Nothing stored as ticked: every showing starts unticked.
                    QCOMPARE(tick.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
                    const QRect cell = w->grid()->visualRect(tick);
                    // The click goes to the viewport, at the centre of the cell, because the grid
                    // takes mouse events there.
                    QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {}, cell.center());
                    QCOMPARE(tick.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
                    QTest::mouseClick(w->button(QStringLiteral("Button4")), Qt::LeftButton); // "Chiudi"
                }));
            QTest::qWait(0);
            // The second showing has to be a different object than the first, which the checks
            // after the loop require.
            form.FormActivate(); // the main window active again
        }
        QCOMPARE(seen.size(), 2);
        // Two showings, two distinct windows.
        QVERIFY(seen.at(0) != seen.at(1));
        // After the last FormActivate the global already holds a new window, not the one just
        // closed.
        QVERIFY(batch::FormCreaAutomatico != seen.at(1));
        QCOMPARE(form.workingSet()->recordCount(), 0); // "Chiudi" makes no letter
        // Cleared because it points at the stack object data.
        addressbook::DataModule1 = nullptr;
    }
};

QTEST_MAIN(BatchButtonTest)
#include "BatchButtonTest.moc"
