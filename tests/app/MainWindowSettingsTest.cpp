/*
 * Checks that the main window's margins, orientations, letter kind and dialog folders survive a
 * close and a fresh start, by reading back the INI file the window writes. Each test points the
 * settings store at a file in a new temporary folder, installs FakePrompts to answer questions,
 * and starts a window. start() can be called again to build a new window over the same file,
 * replacing the old one. The helpers act as a clerk would, for example typing over a margin and
 * leaving with Tab, or clicking a radio near its left edge. stored() and storedCount() read the
 * file back under the TFormPrincipale group.
 */
#include "app/Form_Principale.h"
#include "app/MarginEdit.h"
#include "app/OrientationGroup.h"
#include "common/FakePrompts.h"
#include "common/ModalBox.h"
#include "settings/SettingsFile.h"
#include "ui/BoundLineEdit.h"

#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace velmora;
using app::TFormPrincipale;
using letters::LetterKind;
using Answer = ui::Prompts::Answer;

// The main window keeps its margins, orientations and letter kind from one run to the
// next: each test starts the window, uses it as a clerk would, closes it and starts it again.
class TestMainWindowSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the store, kept so that tests can read it with QSettings after the window has
    // written it.
    QString m_file;
    // While set, questions and errors go to this fake and its queued answers; resetting it brings
    // back the real boxes.
    std::unique_ptr<FakePrompts> m_prompts;
    std::unique_ptr<TFormPrincipale> m_form;

    // The new window is built before the assignment destroys any earlier one, and it reads the
    // store as the earlier window's close left it.
    void start()
    {
        m_form = std::make_unique<TFormPrincipale>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->activateWindow();
    }
    // Types a margin over the one shown and leaves the box with Tab.
    static void typeMargin(app::MarginEdit *edit, const QString &text)
    {
        // The typing goes to the MarginEdit's inner line edit; the Tab at the end commits the
        // value by leaving the box.
        auto *line = edit->findChild<QLineEdit *>();
        edit->setFocus();
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Tab);
    }
    static void clickItem(app::OrientationGroup *group, int item)
    {
        // Clicks 6 pixels from the item's left edge, halfway down, where a radio's indicator sits,
        // rather than at the centre of its label.
        QTest::mouseClick(group->item(item), Qt::LeftButton, {}, QPoint(6, group->item(item)->height() / 2));
    }
    static void clickRadio(QRadioButton *radio)
    {
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    }
    // A typed name makes an unsaved letter, so a later close asks the close question.
    void typeALetter()
    {
        auto *name = m_form->letterEdit(QStringLiteral("Destinatario"));
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Rossi"));
    }
    // A fresh QSettings on each read sees exactly what the window wrote, under the key
    // "TFormPrincipale/<name>"; a missing key gives an empty string.
    QString stored(const QString &name) const
    {
        return QSettings(m_file, QSettings::IniFormat).value(QStringLiteral("TFormPrincipale/") + name).toString();
    }
    int storedCount() const
    {
        QSettings s(m_file, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("TFormPrincipale"));
        // Only keys directly inside the group are counted.
        return s.childKeys().size();
    }
    bool countriesVisible() const
    {
        return m_form->letterEdit(QStringLiteral("Des_Nazione"))->isVisible()
            && m_form->letterEdit(QStringLiteral("Mit_Nazione"))->isVisible();
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_file = m_dir->filePath(QStringLiteral("velmora.conf"));
        settings::SettingsFile::useFile(m_file);
        m_prompts = std::make_unique<FakePrompts>();
        start();
    }
    void cleanup()
    {
        m_form.reset();
        m_prompts.reset();
        settings::SettingsFile::useFile(QString());
        m_dir.reset();
    }

    // The margins, the orientations and the letter kind are back after a Yes close and a
    // new start; "Racc.Internazionale" comes back as a click would leave it.
    void valuesComeBackAfterARestart()
    {
        // The countries are hidden at start because the default kind is not Internazionale.
        QVERIFY(!countriesVisible());
        // Typed with an Italian decimal comma; the store keeps "-2.5" with a point, as checked
        // below.
        typeMargin(m_form->letterTopMargin(), QStringLiteral("-2,5"));
        typeMargin(m_form->letterLeftMargin(), QStringLiteral("3,7"));
        typeMargin(m_form->recipientTopMargin(), QStringLiteral("42"));
        clickItem(m_form->letterOrientation(), 1);
        clickItem(m_form->senderOrientation(), 0);
        clickRadio(m_form->radio(LetterKind::Internazionale));
        QVERIFY(countriesVisible());
        typeALetter();
        // One Yes answers the close question raised by the typed letter, and asked.size() of 1
        // shows that no other question came.
        m_prompts->answers = {Answer::Yes};
        QTest::mouseClick(m_form->button(QStringLiteral("PDJGradButton1")), Qt::LeftButton);
        QVERIFY(!m_form->isVisible());
        QCOMPARE(m_prompts->asked.size(), 1);

        // Fourteen keys are written in all; ten of them are checked here.
        QCOMPARE(storedCount(), 14);
        QCOMPARE(stored(QStringLiteral("FormVersion")), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("ElencoButton_Checked")), QStringLiteral("False"));
        QCOMPARE(stored(QStringLiteral("MarTop_Value")), QStringLiteral("-2.5"));
        QCOMPARE(stored(QStringLiteral("MarLeft_Value")), QStringLiteral("3.7"));
        QCOMPARE(stored(QStringLiteral("MarTopDestina_Value")), QStringLiteral("42"));
        // The sender's top margin was never touched, yet it is written with its design value of
        // 50.
        QCOMPARE(stored(QStringLiteral("MarTopMittente_Value")), QStringLiteral("50"));
        QCOMPARE(stored(QStringLiteral("TeRadioRaccomandata_ItemIndex")), QStringLiteral("1"));
        QCOMPARE(stored(QStringLiteral("TeRadioSistematoMittente_ItemIndex")), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("RadioInternazionale_Checked")), QStringLiteral("True"));
        QCOMPARE(stored(QStringLiteral("RadioRaccomanda_Checked")), QStringLiteral("False"));

        // The second window reads the file; the restored top margin shows again with a comma, as
        // "-2,5".
        start();
        QCOMPARE(m_form->letterTopMargin()->value(), -2.5);
        QCOMPARE(m_form->letterTopMargin()->text(), QStringLiteral("-2,5"));
        QCOMPARE(m_form->letterLeftMargin()->value(), 3.7);
        QCOMPARE(m_form->recipientTopMargin()->value(), 42.0);
        QCOMPARE(m_form->senderTopMargin()->value(), 50.0);
        QCOMPARE(m_form->letterOrientation()->itemIndex(), 1);
        QCOMPARE(m_form->senderOrientation()->itemIndex(), 0);
        QCOMPARE(m_form->recipientOrientation()->itemIndex(), 1);
        QCOMPARE(m_form->letterKind(), LetterKind::Internazionale);
        QVERIFY(countriesVisible());
    }

    // The kinds that are not kept, and a close without letters (no question asked).
    void kindsNotKept_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("after");
        // The kind clicked, then the kind found after a restart: TNT comes back as StampaGrafica,
        // while StampaGrafica and Raccomanda1 come back unchanged.
        QTest::newRow("Raccomandata TNT") << int(LetterKind::TNT) << int(LetterKind::StampaGrafica);
        QTest::newRow("Stampa Grafica") << int(LetterKind::StampaGrafica) << int(LetterKind::StampaGrafica);
        QTest::newRow("Raccomanda 1") << int(LetterKind::Raccomanda1) << int(LetterKind::Raccomanda1);
    }
    void kindsNotKept()
    {
        QFETCH(int, kind);
        QFETCH(int, after);
        // Internazionale is clicked first, so the second click is a real change and the country
        // boxes must hide again.
        clickRadio(m_form->radio(LetterKind::Internazionale));
        clickRadio(m_form->radio(LetterKind(kind)));
        // No letter was typed, so the close asks nothing and reports that it closed.
        QVERIFY(m_form->close());
        QVERIFY(m_prompts->asked.isEmpty());
        start();
        QCOMPARE(int(m_form->letterKind()), after);
        QVERIFY(!countriesVisible());
    }

    // A close refused by No (or by a box dismissed) writes nothing; the settings are
    // written once the clerk lets the program close.
    void refusedCloseWritesNothing()
    {
        typeMargin(m_form->senderLeftMargin(), QStringLiteral("9"));
        typeALetter();
        // One queued answer for each of the two refused closes, used in order.
        m_prompts->answers = {Answer::No, Answer::Dismissed};
        QVERIFY(!m_form->close());
        QVERIFY(!m_form->close());
        QVERIFY(m_form->isVisible());
        // The store file does not exist yet, proving that neither refused close wrote anything.
        QVERIFY(!QFile::exists(m_file));
        m_prompts->answers = {Answer::Yes};
        // Only the accepted close writes, and it writes the sender margin typed before the
        // refusals.
        QVERIFY(m_form->close());
        QCOMPARE(stored(QStringLiteral("MarLeftMittente_Value")), QStringLiteral("9"));
    }

    // Values that cannot be read leave the design values, without a word.
    void unreadableValuesLeaveTheDesign()
    {
        // The window from init() is dropped, so the bad values below are in the store before a new
        // window reads it.
        m_form.reset();
        {
            QSettings s(m_file, QSettings::IniFormat);
            s.setValue(QStringLiteral("TFormPrincipale/MarTop_Value"), QStringLiteral("uno"));
            s.setValue(QStringLiteral("TFormPrincipale/TeRadioSistematoDestina_ItemIndex"),
                       QStringLiteral("verticale"));
            // Three unreadable values: a word for a margin, a word for an index, and "true" in
            // lower case with spaces. Each is expected to leave its design value, so the checks
            // below are a top margin of 1.0, recipient orientation 0 and kind Raccomanda.
            s.setValue(QStringLiteral("TFormPrincipale/RadioRaccomanda_Checked"), QStringLiteral("  true "));
        }
        start();
        QCOMPARE(m_form->letterTopMargin()->value(), 1.0);
        QCOMPARE(m_form->recipientOrientation()->itemIndex(), 0);
        QCOMPARE(m_form->letterKind(), LetterKind::Raccomanda);
        // The fallback to design values happens silently, with no error reported.
        QVERIFY(m_prompts->errors.isEmpty());
    }

    // A store that cannot be written: the real error box names it, and the program still closes.
    void unwritableStoreStillCloses()
    {
        // A plain file named "bloccato" sits where the store's folder would have to be, so the
        // store path below it cannot be created.
        QFile blocker(m_dir->filePath(QStringLiteral("bloccato")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        settings::SettingsFile::useFile(m_dir->filePath(QStringLiteral("bloccato/velmora.conf")));
        m_prompts.reset(); // the real boxes
        QString shown;
        // The real error box is answered with Return, and its text is kept for the checks after
        // the close.
        whenModalShows([&shown](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            shown = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        // The failed write does not stop the close, which still reports success.
        QVERIFY(m_form->close());
        QVERIFY(!m_form->isVisible());
        QVERIFY2(shown.startsWith(QStringLiteral("Impossibile salvare le impostazioni")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("bloccato")));
    }

    // The folders of "Salva" and "Carica" are kept in the same store, beside the window's values.
    void dialogFoldersInTheSameStore()
    {
        // A separate temporary folder, so the remembered folder is clearly not the store's own
        // folder.
        QTemporaryDir letters;
        typeALetter();
        // The fake save dialog returns this name when TeButton9 ("Salva") is clicked; what the
        // store records is the folder, not the file name.
        m_prompts->fileNames = {letters.filePath(QStringLiteral("lettere"))};
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton9")), Qt::LeftButton);
        QCOMPARE(stored(QStringLiteral("TeSaveDialog1_InitialDir")), letters.path());
        QVERIFY(m_form->close());
        start();
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton9")), Qt::LeftButton);
        // dialogFolders logs the folder each dialog opened in; in the new window the save dialog
        // opens in the remembered folder.
        QCOMPARE(m_prompts->dialogFolders.last(), letters.path());
    }
};

QTEST_MAIN(TestMainWindowSettings)
#include "MainWindowSettingsTest.moc"
