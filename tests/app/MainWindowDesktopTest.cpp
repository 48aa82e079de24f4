// The main window on a desk with the Italian keyboard: amounts typed with real keys, and
// the questions that throw letters away answered with a reflex Enter.
#include "app/Form_Principale.h"
#include "common/RealBoxKeys.h"
#include "common/RealKeys.h"
#include "settings/SettingsFile.h"
#include "ui/BoundLineEdit.h"
#include "ui/RecordNavigator.h"

#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace velmora;
using app::TFormPrincipale;

// Each test gets a fresh settings file in its own temporary folder and a shown main window. The
// locale is set to Italian, so the comma is the decimal separator and the point is the group
// separator.
class MainWindowDesktopTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TFormPrincipale> m_form;
    std::unique_ptr<QTemporaryDir> m_settingsDir;

    // The working set that all the window's boxes edit; values read through it are what a box has
    // handed over, not the text it shows.
    letters::WorkingSet *letters() const { return m_form->workingSet(); }

    // Puts the focus in a box of the active window, its text selected, as a Tab into it does.
    void enter(ui::BoundLineEdit *box)
    {
        // Real key events reach only the active window, so it is activated before every entry into
        // a box.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // Boxes of the receipt tab are not visible while page 0 is shown and could not take the
        // focus.
        if (!box->isVisible())
            m_form->pages()->setCurrentWidget(m_form->pages()->widget(1));
        // TabFocusReason makes the box behave as if the clerk had tabbed into it.
        box->setFocus(Qt::TabFocusReason);
        // Focus changes arrive through the window system, so the check retries until the box
        // really has the focus.
        QTRY_COMPARE(QApplication::focusWidget(), box);
        // With the text selected, the first key typed replaces whatever the box held.
        box->selectAll();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("VelmoraTest"));
        QCoreApplication::setApplicationName(QStringLiteral("test_app_mainwindow_desktop"));
        // The Italian default locale is what makes a comma the decimal separator and a point the
        // group separator in the rows below.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }

    void init()
    {
        m_settingsDir = std::make_unique<QTemporaryDir>();
        settings::SettingsFile::useFile(m_settingsDir->filePath(QStringLiteral("velmora.conf")));
        m_form = std::make_unique<TFormPrincipale>();
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanup()
    {
        // Cleared again before hide and reset, so the form is deleted only through m_form.
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form->hide();
        m_form.reset();
        settings::SettingsFile::useFile(QString());
        m_settingsDir.reset();
    }

    // The keypad's decimal key and a typed "." both give the decimal separator.
    void amountsTypedWithRealKeys_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("receiptTab");
        QTest::addColumn<QStringList>("keys"); // X key names, or one text to type
        QTest::addColumn<bool>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown"); // while still being edited

        // With typed false, keys holds X key names pressed one by one: "3", "KP_Decimal", "2", "5"
        // shows "3,25" and stores 3.25.
        QTest::newRow("Importo Assegno, keypad decimal")
            << "AssegnoEuro" << false << QStringList{"3", "KP_Decimal", "2", "5"} << false << 3.25 << "3,25";
        QTest::newRow("Importo Assegno, keypad digits")
            << "AssegnoEuro" << false << QStringList{"KP_1", "KP_2", "KP_Decimal", "KP_5"} << false << 12.5 << "12,5";
        // With typed true, the single text is typed as characters: "12.50" keeps its point while
        // still being edited, yet stores 12.5.
        QTest::newRow("Importo Assegno, typed point")
            << "AssegnoEuro" << false << QStringList{"12.50"} << true << 12.5 << "12.50";
        // With both separators present, the point is read as grouping: "1.250,50" stores 1250.5.
        QTest::newRow("Importo Assegno, thousands point")
            << "AssegnoEuro" << false << QStringList{"1.250,50"} << true << 1250.5 << "1.250,50";
        // The insured amount sits on the receipt tab, so receiptTab is true and enter() switches
        // pages.
        QTest::newRow("Importo Assicurata, typed point")
            << "AssicurataEuro" << true << QStringList{"7.5"} << true << 7.5 << "7.5";
    }

    void amountsTypedWithRealKeys()
    {
        QFETCH(QString, field);
        QFETCH(bool, receiptTab);
        QFETCH(QStringList, keys);
        QFETCH(bool, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);

        ui::BoundLineEdit *box = receiptTab ? m_form->receiptEdit(field) : m_form->letterEdit(field);
        QVERIFY(box);
        enter(box);
        // Each helper reports as a bool whether the keys were sent, so a failed key injection
        // stops the test here rather than giving a misleading compare later.
        QVERIFY(typed ? realkeys::type(keys.constFirst()) : realkeys::press(keys));
        QCOMPARE(box->text(), shown);
        // Every key in these rows is accepted, so no refusal note may be shown.
        QVERIFY(!box->refusalNote() || !box->refusalNote()->isVisible());
        // Return hands the text to the working set; the stored value is checked both before and
        // after confirm(), so the conversion already happens at the handover.
        QVERIFY(realkeys::press({QStringLiteral("Return")}));
        QCOMPARE(letters()->value(field).toDouble(), stored);
        QVERIFY(letters()->confirm());
        QCOMPARE(letters()->value(field).toDouble(), stored);
    }

    // A key the box cannot take is not lost unnoticed: a note under the box names it.
    void refusedKeyIsNamed()
    {
        ui::BoundLineEdit *box = m_form->letterEdit(QStringLiteral("AssegnoEuro"));
        enter(box);
        // The euro sign is refused while the digits before it are kept, leaving "12".
        QVERIFY(realkeys::type(QStringLiteral("12€")));
        QCOMPARE(box->text(), QStringLiteral("12"));
        QVERIFY(box->refusalNote());
        QTRY_VERIFY(box->refusalNote()->isVisible());
        QVERIFY2(box->refusalNote()->text().contains(QStringLiteral("\"€\" non è stato scritto")),
                 qPrintable(box->refusalNote()->text()));
        // Still there after the key is let go; gone once the clerk leaves the box.
        QTest::qWait(300);
        QVERIFY(box->refusalNote()->isVisible());
        // Leaving the box with Tab hides the note and hands over the 12 that was accepted.
        QVERIFY(realkeys::press({QStringLiteral("Tab")}));
        QVERIFY(!box->refusalNote()->isVisible());
        // Only the accepted digits reach the set, as 12.0.
        QCOMPARE(letters()->value(QStringLiteral("AssegnoEuro")).toDouble(), 12.0);
    }

    // A reflex Enter on a question that would throw the letters away answers No.
    void enterKeepsTheLetters_data()
    {
        QTest::addColumn<QString>("question");
        QTest::newRow("Azzera tutte le raccomandate create") << "azzera";
        QTest::newRow("closing with letters in the set") << "close";
        QTest::newRow("deleting a letter") << "delete";
    }

    void enterKeepsTheLetters()
    {
        QFETCH(QString, question);
        // Two confirmed letters give each question something to lose; the count of 2 at the end
        // proves that neither was thrown away.
        for (const char *name : {"Uno", "Due"}) {
            letters()->append();
            letters()->setValue(QStringLiteral("Destinatario"), QString::fromLatin1(name));
            QVERIFY(letters()->confirm());
        }
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // Records whether a real box showed, whether a key closed it, its text and its default
        // button.
        RealBoxSeen seen;
        if (question == QLatin1String("azzera")) {
            // answerRealBox() sends Return to the real box that the action raises.
            seen = answerRealBox(QStringLiteral("Return"), [&] { m_form->clearAllLettersAction()->trigger(); });
        } else if (question == QLatin1String("close")) {
            seen = answerRealBox(QStringLiteral("Return"), [&] { m_form->close(); });
            // The refused close leaves the window shown.
            QVERIFY(m_form->isVisible());
        } else {
            QAbstractButton *remove = m_form->navigator()->button(ui::RecordNavigator::Delete);
            seen = answerRealBox(QStringLiteral("Return"), [&] { remove->click(); });
        }
        QVERIFY(seen.shown);
        QVERIFY2(seen.closedByKey, qPrintable(seen.text));
        // Either No or Annulla is an acceptable default, since both keep the letters.
        QVERIFY2(seen.defaultButton == QLatin1String("&No") || seen.defaultButton == QLatin1String("Annulla"),
                 qPrintable(seen.defaultButton));
        QCOMPARE(letters()->recordCount(), 2);
    }
};

QTEST_MAIN(MainWindowDesktopTest)
#include "MainWindowDesktopTest.moc"
