#include "addressbook/AddressBookFixture.h"
#include "common/FakePrompts.h"

#include "addressbook/AddressBook.h"
#include "addressbook/AnagraficaClienti.h"
#include "app/Form_Principale.h"
#include "batch/Form_CreaAutomatico.h"
#include "batch/SelectionGrid.h"
#include "batch/SelectionGridModel.h"
#include "ui/TableGrid.h"

#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

using namespace velmora;
using addressbook::TAnagaClienti;
using batch::TFormCreaAutomatico;

namespace {

enum class Opened { AddressBook, Batch };

struct Shown {
    bool shown = false;
    QPointer<QWidget> window; // null once the window is gone
};

// Clicks the button and works on the window it shows, which the work closes.
Shown showOnce(Opened opened, QPushButton *button)
{
    Shown seen;
    const auto click = [button] { QTest::mouseClick(button, Qt::LeftButton); };
    switch (opened) {
    case Opened::AddressBook:
        seen.shown = fixture::whileOpen<TAnagaClienti>(click, [&](TAnagaClienti *w) {
            seen.window = w;
            QCOMPARE(addressbook::AnagaClienti, w);
            QCOMPARE(w->list()->model()->rowCount(), 2);
            QTest::mouseClick(w->button(QStringLiteral("SpeedItem14")), Qt::LeftButton); // "Chiudi"
        });
        break;
    case Opened::Batch:
        seen.shown = fixture::whileOpen<TFormCreaAutomatico>(click, [&](TFormCreaAutomatico *w) {
            seen.window = w;
            QVERIFY(w->isModal());
            QCOMPARE(batch::FormCreaAutomatico, w);
            const QModelIndex tick = w->grid()->model()->index(0, 0);
            // Nothing stored as ticked: every showing starts unticked.
            QCOMPARE(tick.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
            const QRect cell = w->grid()->visualRect(tick);
            QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {}, cell.center());
            QCOMPARE(tick.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
            QTest::mouseClick(w->button(QStringLiteral("Button4")), Qt::LeftButton); // "Chiudi"
        });
        break;
    }
    return seen;
}

} // namespace

Q_DECLARE_METATYPE(Opened)

// The main window's buttons that open a window over the address book make a new window at
// each showing: "Anagrafica Mittenti/Destinatari" one that is gone once closed (the entries
// live on in the data module), "Importa Esecutori/Mittenti" a modal one made at every
// activation of the main window, so each showing starts from the address book as stored.
class WindowButtonsTest : public QObject {
    Q_OBJECT
private slots:
    void eachShowingIsANewWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<Opened>("opened");
        QTest::newRow("Anagrafica") << "TeButton2"
                                    << "Anagrafica Mittenti/Destinatari" << Opened::AddressBook;
        QTest::newRow("Importa") << "TeButton1"
                                 << "Importa Esecutori/Mittenti" << Opened::Batch;
    }

    void eachShowingIsANewWindow()
    {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(Opened, opened);
        QStandardPaths::setTestModeEnabled(true);
        FakePrompts prompts;
        QTemporaryDir dir;
        fixture::writeBook(dir.path(),
                           {{QStringLiteral("Rossi Mario"), QStringLiteral("PARMA"), {}, {}},
                            {QStringLiteral("Verdi Anna"), QStringLiteral("ROMA"), {}, {}}});
        addressbook::AddressBook data(dir.path());
        QVERIFY(!data.DataModuleCreate());
        addressbook::DataModule1 = &data;
        const auto forget = qScopeGuard([] { addressbook::DataModule1 = nullptr; });
        app::TFormPrincipale form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *clicked = form.findChild<QPushButton *>(button);
        QVERIFY(clicked);
        QCOMPARE(clicked->text(), caption);

        QList<QPointer<QWidget>> seen;
        // The windows as they were when shown: a window replaced is deleted later, and two
        // deleted windows would look alike.
        QList<const QWidget *> shownWindows;
        for (int i = 0; i < 2; ++i) {
            const Shown shown = showOnce(opened, clicked);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(shown.shown, "no window showed");
            seen.append(shown.window);
            shownWindows.append(shown.window.data());
            form.FormActivate(); // the main window active again
            QTest::qWait(0);
        }
        switch (opened) {
        case Opened::AddressBook:
            // Closed, each window is gone.
            QVERIFY(seen.at(0).isNull());
            QVERIFY(seen.at(1).isNull());
            break;
        case Opened::Batch:
            QVERIFY(shownWindows.at(0) != shownWindows.at(1));
            QVERIFY(batch::FormCreaAutomatico != shownWindows.at(1));
            QCOMPARE(form.workingSet()->recordCount(), 0); // "Chiudi" makes no letter
            break;
        }
    }
};

QTEST_MAIN(WindowButtonsTest)
#include "WindowButtonsTest.moc"
