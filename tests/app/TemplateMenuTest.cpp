/*
 * Drives the main window's template menu with the editor intercepted. Each case triggers a menu
 * action, lets NextModal hand the DesignerWindow that opens to a check, and then closes it with
 * FakePrompts answering No. initTestCase copies the shipped .fr3 templates once into a temporary
 * folder that every case shares. init builds a fresh main window pointed at that folder, so a case
 * that removes a template there must put it back. The cases check the captions, the file each item
 * opens per letter kind, a blank page for a missing file and a save-as for the built-in layout.
 * They also check that an edited layout stays held after a No, and that a template read only in
 * part never reaches the editor.
 */
#include "app/Form_Principale.h"
#include "common/FakePrompts.h"
#include "common/ModalBox.h"
#include "printing/HeldReport.h"
#include "report/designer/DesignerWindow.h"
#include "report/model/DesignSession.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace velmora;
using app::TFormPrincipale;
using letters::LetterKind;
using reportdesigner::DesignerWindow;

// The "Modifica Stampe" menu: its items, the template each one opens, and
// the held layout after the editor closes.
class TestTemplateMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void captions();
    void itemsOpenTheirTemplates_data();
    void itemsOpenTheirTemplates();
    void missingTemplateOpensABlankPage();
    void builtinLayoutAsksForAName();
    void editedLayoutIsHeldAfterClosing();
    void templateReadInPartIsNotEdited();

private:
    // Runs the action; while the editor is open, calls inspect on it and
    // closes it (answering No if it asks).
    void runEditor(QAction *action, const std::function<void(DesignerWindow *)> &inspect);
    QAction *item(const QString &name) const;

    std::unique_ptr<TFormPrincipale> m_form;
    std::unique_ptr<FakePrompts> m_prompts;
    QTemporaryDir m_dir;
};

void TestTemplateMenu::initTestCase()
{
    // Test mode sends QStandardPaths to test locations, and the organization and application names
    // give QSettings a store of its own, cleared so that earlier runs leave no state.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("test_app_templatemenu"));
    QSettings().clear();
    // VELMORA_TEST_DATA is a compile-time path; the templates are copied out so that cases can
    // remove or rewrite them without touching the shipped ones.
    const QDir shipped(QStringLiteral(VELMORA_TEST_DATA "/../../data/templates"));
    for (const QString &f : shipped.entryList({QStringLiteral("*.fr3")}, QDir::Files))
        QVERIFY(QFile::copy(shipped.filePath(f), m_dir.filePath(f)));
}

void TestTemplateMenu::init()
{
    // The prompts are created before the window and destroyed after it in cleanup, so the
    // replacement prompts span the window's whole life.
    m_prompts = std::make_unique<FakePrompts>();
    m_form = std::make_unique<TFormPrincipale>();
    m_form->setTemplateFolder(m_dir.path());
}

void TestTemplateMenu::cleanup()
{
    // Clearing WA_DeleteOnClose leaves the unique_ptr as the only owner that deletes the window.
    m_form->setAttribute(Qt::WA_DeleteOnClose, false);
    m_form.reset();
    m_prompts.reset();
}

QAction *TestTemplateMenu::item(const QString &name) const
{
    // Looks up the action by object name among the menu's children, so the tests depend on object
    // names, not captions.
    return m_form->templatesMenu()->findChild<QAction *>(name);
}

void TestTemplateMenu::runEditor(QAction *action, const std::function<void(DesignerWindow *)> &inspect)
{
    // The No answer is queued after inspect has run, so a prompt raised inside inspect cannot use
    // it up.
    NextModal<DesignerWindow> editor([&](DesignerWindow *window) {
        inspect(window);
        m_prompts->answers = {FakePrompts::Answer::No};
        window->close();
    });
    action->trigger();
    // seen() is false when the action opened no editor at all, which fails the case.
    QVERIFY(editor.seen());
}

void TestTemplateMenu::captions()
{
    // The toolbar button must drop down the very menu object the form exposes.
    QCOMPARE(m_form->templatesButton()->menu(), m_form->templatesMenu());
    QStringList captions;
    for (QAction *a : m_form->templatesMenu()->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(captions,
             (QStringList{QStringLiteral("Modifica la stampa Raccomandata"),
                          QStringLiteral("Modifica la stampa avviso ricevimento parte mittente"),
                          QStringLiteral("Modifica la stampa avviso ricevimento parte destinatario"),
                          QStringLiteral("Modifica la stampa avviso ricevimento internazionale"),
                          QStringLiteral("Modifica la stampa  raccomandata TNT"), QStringLiteral("-"),
                          QStringLiteral("Azzera tutte le raccomandate create")}));
}

void TestTemplateMenu::itemsOpenTheirTemplates_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file"); // empty: nothing loaded, the held layout opens

    // Only item 1 depends on the letter kind chosen by the radio buttons, so it gets a row for
    // each kind.
    const QString item1 = QStringLiteral("Modificalecoordinatedistampa1");
    QTest::newRow("1 Raccomanda") << item1 << int(LetterKind::Raccomanda) << "StampaRaccomandata.fr3";
    QTest::newRow("1 Raccomanda 1") << item1 << int(LetterKind::Raccomanda1) << "StampaRaccomandata1.fr3";
    QTest::newRow("1 Internazionale") << item1 << int(LetterKind::Internazionale) << "RaccomandataInternazionale.fr3";
    // For TNT and Stampa Grafica, item 1 loads no file, and the editor shows the layout already
    // held, which the test sets to the TNT notice.
    QTest::newRow("1 TNT") << item1 << int(LetterKind::TNT) << "";
    QTest::newRow("1 Stampa Grafica") << item1 << int(LetterKind::StampaGrafica) << "";
    // Items 2 to 5 whatever the kind.
    for (LetterKind kind : {LetterKind::Raccomanda, LetterKind::StampaGrafica}) {
        // The kind's number is appended to the row name, keeping the names unique across both
        // passes of the loop.
        const QByteArray k = QByteArray::number(int(kind));
        QTest::newRow("2 " + k) << "Modificalastampaavvisoricevimentopartemittente1" << int(kind)
                                << "AvvisoRicevimentoMittente.fr3";
        QTest::newRow("3 " + k) << "Modificalastampaavvisoricevimentopartedestinatario1" << int(kind)
                                << "AvvisoRicevimentoDestinatario.fr3";
        QTest::newRow("4 " + k) << "Modificalastampaavvisoricevimentointernazionale1" << int(kind)
                                << "AvvisoRaccomandataInternazionale.fr3";
        QTest::newRow("5 " + k) << "ModificalastamparaccomandataTNT1" << int(kind) << "AvvisoRaccomandataTNT.fr3";
    }
}

void TestTemplateMenu::itemsOpenTheirTemplates()
{
    QFETCH(QString, action);
    QFETCH(int, kind);
    QFETCH(QString, file);
    // Clicking the radio button chooses the kind through the same path a user takes.
    m_form->radio(LetterKind(kind))->click();
    // Something loaded before: item 1 with TNT or Stampa Grafica opens it.
    QVERIFY(m_form->heldReport().load(m_dir.filePath(QStringLiteral("AvvisoRaccomandataTNT.fr3"))));
    // An empty file column expects the previously held TNT notice; otherwise it expects the item's
    // own file in the template folder.
    const QString expected =
        file.isEmpty() ? m_dir.filePath(QStringLiteral("AvvisoRaccomandataTNT.fr3")) : m_dir.filePath(file);
    runEditor(item(action), [&](DesignerWindow *window) {
        QCOMPARE(window->session()->document()->fileName(), expected);
        QVERIFY(window->windowTitle().contains(QFileInfo(expected).fileName()));
    });
    // After the editor closes, the form holds whatever file the editor had open.
    QCOMPARE(m_form->heldReport().fileName(), expected);
}

void TestTemplateMenu::missingTemplateOpensABlankPage()
{
    // Removing the file makes the item find nothing; it is copied back afterwards because m_dir is
    // shared by every later case.
    QVERIFY(QFile::remove(m_dir.filePath(QStringLiteral("AvvisoRicevimentoDestinatario.fr3"))));
    runEditor(item(QStringLiteral("Modificalastampaavvisoricevimentopartedestinatario1")), [](DesignerWindow *window) {
        // A missing file gives an unnamed report with a single page called Page1 and a left margin
        // of 10.
        const report::Report &r = window->session()->document()->report();
        QVERIFY(r.fileName.isEmpty());
        QCOMPARE(r.pages.size(), 1);
        QCOMPARE(r.pages.at(0).name, QStringLiteral("Page1"));
        QCOMPARE(r.pages.at(0).leftMargin, 10.0);
    });
    QVERIFY(QFile::copy(QStringLiteral(VELMORA_TEST_DATA "/../../data/templates/AvvisoRicevimentoDestinatario.fr3"),
                        m_dir.filePath(QStringLiteral("AvvisoRicevimentoDestinatario.fr3"))));
}

void TestTemplateMenu::builtinLayoutAsksForAName()
{
    // Nothing loaded since start and "Stampa Grafica": the built-in layout.
    m_form->radio(LetterKind::StampaGrafica)->click();
    // Lettera.fr3 is not among the templates, so the save must create it.
    const QString target = m_dir.filePath(QStringLiteral("Lettera.fr3"));
    runEditor(item(QStringLiteral("Modificalecoordinatedistampa1")), [&](DesignerWindow *window) {
        QVERIFY(window->session()->document()->fileName().isEmpty());
        // The first band of the built-in layout holds 16 objects, which tells it apart from any
        // loaded template.
        QCOMPARE(window->session()->document()->report().pages.at(0).bands.at(0).objects.size(), 16);
        // With no file name, save asks for one: fileNames supplies the answer, and dialogFolders
        // shows that exactly one file dialog was opened.
        m_prompts->fileNames = {target};
        QVERIFY(window->save());
        QCOMPARE(m_prompts->dialogFolders.size(), 1);
    });
    // The save ran inside inspect, before the close, so the file exists and the form now holds it.
    QVERIFY(QFile::exists(target));
    QCOMPARE(m_form->heldReport().fileName(), target);
}

void TestTemplateMenu::editedLayoutIsHeldAfterClosing()
{
    const QString path = m_dir.filePath(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The original bytes are kept to prove that answering No wrote nothing.
    const QByteArray bytes = original.readAll();
    double movedLeft = 0;
    runEditor(item(QStringLiteral("Modificalastampaavvisoricevimentopartemittente1")), [&](DesignerWindow *window) {
        report::DesignSession *session = window->session();
        // The first object of the first band is chosen by its id, since selection works on ids.
        const quint32 first = session->document()->report().pages.at(0).bands.at(0).objects.at(0).id;
        session->select({first});
        // movedLeft records the object's position after the nudge, the value the held layout must
        // still have once the editor is gone.
        session->nudge(1, 0, false);
        movedLeft = session->document()->object(first)->left;
    });
    // Closed with No: the file is as it was, the held layout is the edited one.
    QCOMPARE(m_prompts->asked.last(), QStringLiteral("Salvare le modifiche in AvvisoRicevimentoMittente.fr3?"));
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), bytes);
    // The held layout keeps the moved position, even though the file on disk was left unchanged.
    QCOMPARE(m_form->heldReport().report().pages.at(0).bands.at(0).objects.at(0).left, movedLeft);
}

// A template the reader takes only in part is said and stays out of the editor, so
// that no save can write what little was read over it: the rule of the editor's own
// "Apri...", here for the menu, also for an item that loads nothing while such a
// layout is held.
void TestTemplateMenu::templateReadInPartIsNotEdited()
{
    // A folder of its own keeps the cut copy from replacing the shared template in m_dir.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    {
        QFile shipped(m_dir.filePath(QStringLiteral("AvvisoRicevimentoMittente.fr3")));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        const QByteArray whole = shipped.readAll();
        QFile cut(path);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(whole.left(whole.size() * 2 / 3)); // ends in the middle of an element
    }
    // The cut file is read back here, so the final check compares against exactly what was on disk
    // before the menu ran.
    const QByteArray before = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Pointing the form at this folder makes the second item load the cut file.
    m_form->setTemplateFolder(folder.path());

    // This handler only closes the window; it should never run, which the seen() checks confirm.
    NextModal<DesignerWindow> editor([&](DesignerWindow *window) {
        m_prompts->answers = {FakePrompts::Answer::No};
        window->close();
    });
    item(QStringLiteral("Modificalastampaavvisoricevimentopartemittente1"))->trigger();
    // The refusal comes before any editor opens, as a single error in the prompts.
    QVERIFY(!editor.seen());
    QCOMPARE(m_prompts->errors.size(), 1);
    const QString said = m_prompts->errors.first();
    QVERIFY2(said.startsWith(QStringLiteral("Si sono verificati i seguenti errori:")), qPrintable(said));
    // Comparing with DesignerWindow::refusalToEdit ties the menu's wording to the editor's own
    // refusal for the same file and read errors.
    QCOMPARE(said, DesignerWindow::refusalToEdit(path, m_form->heldReport().readErrors()));
    QVERIFY(said.contains(QStringLiteral("\"AvvisoRicevimentoMittente.fr3\" è stato letto solo in parte")));
    // The held layout is what was read, as for a print; the file is untouched.
    QCOMPARE(m_form->heldReport().fileName(), path);

    // "Raccomandata TNT" loads no letter template: the layout held is the one read in part.
    m_form->radio(LetterKind::TNT)->click();
    // With TNT chosen, item 1 loads nothing and would edit the held layout, which is the one read
    // in part, so it is refused with the same message.
    item(QStringLiteral("Modificalecoordinatedistampa1"))->trigger();
    QVERIFY(!editor.seen());
    QCOMPARE(m_prompts->errors.size(), 2);
    QCOMPARE(m_prompts->errors.last(), said);
    // stop() disarms the interceptor before the final check and the end of the case.
    editor.stop();

    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    // The cut file is unchanged byte for byte after both refusals.
    QCOMPARE(after.readAll(), before);
}

QTEST_MAIN(TestTemplateMenu)
#include "TemplateMenuTest.moc"
