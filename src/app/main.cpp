#include "addressbook/AddressBook.h"
#include "app/DataFolder.h"
#include "app/Form_Principale.h"
#include "app/InstanceGuard.h"
#include "app/WindowRefs.h"
#include "app/WorkingSetRecovery.h"
#include "history/PrintHistory.h"
#include "history/TStoricoStampe.h"
#include "printing/PrintRoad.h"
#include "settings/SettingsFile.h"
#include "table/ProgramLocale.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QWindow>

#include <cstdio>

using namespace velmora;

namespace {

// VELMORA_NO_BOXES: every box is printed instead, and left unanswered.
class PrintedPrompts : public ui::Prompts {
public:
    Answer confirm(QWidget *, const QString &text, Stakes) override { return print(text); }
    Answer confirmWithCancel(QWidget *, const QString &text) override { return print(text); }
    Answer okCancel(QWidget *, const QString &text, Stakes) override { return print(text); }
    int choose(QWidget *, const QString &text, const QStringList &, int) override
    {
        print(text);
        return -1;
    }
    void information(QWidget *, const QString &text) override { print(text); }
    void error(QWidget *, const QString &text) override { print(text); }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    void beep() override { }

private:
    static Answer print(const QString &text)
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::fflush(stderr);
        return Answer::Dismissed;
    }
};

// The files named on the command line, as absolute paths (they are handed to a
// copy of the program that runs in another folder).
QStringList commandLineFiles()
{
    QStringList files;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (const QString &argument : arguments) {
        if (!argument.startsWith(QLatin1Char('-')))
            files.append(QFileInfo(argument).absoluteFilePath());
    }
    return files;
}

// What the running copy does when the program is started again (and with its own
// command line): the window comes to the front and the file named is loaded as
// "Carica" loads it, once no other window of the program is open over it.
class CallAnswer {
public:
    CallAnswer(app::InstanceGuard &guard, app::TFormPrincipale &window)
        : m_guard(guard)
        , m_window(window)
    {
    }

    void answer()
    {
        if (!m_guard.hasCalls())
            return;
        m_waiting += m_guard.takeFiles();
        bringToFront();
        openWaiting();
    }

    void openWaiting()
    {
        if (m_loading || m_waiting.isEmpty() || QApplication::activeModalWidget())
            return;
        m_loading = true;
        const QString file = m_waiting.takeFirst();
        if (!m_waiting.isEmpty()) {
            QStringList others;
            for (const QString &other : std::as_const(m_waiting))
                others.append(QDir::toNativeSeparators(other));
            m_waiting.clear();
            ui::Prompts::current().information(
                &m_window,
                QStringLiteral("Le raccomandate si caricano da un file alla volta: viene caricato %1.\n"
                               "Non vengono caricati:\n%2")
                    .arg(QDir::toNativeSeparators(file), others.join(QLatin1Char('\n'))));
        }
        m_window.loadLetterFile(file);
        m_loading = false;
    }

private:
    void bringToFront()
    {
        m_window.setWindowState((m_window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        if (m_window.isMinimized() || !m_window.isVisible())
            m_window.showNormal();
        m_window.raise();
        m_window.activateWindow();
        // A window of the program open over the main one stays on top of it.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
    }

    app::InstanceGuard &m_guard;
    app::TFormPrincipale &m_window;
    QStringList m_waiting;
    bool m_loading = false;
};

} // namespace

// --help and --version answer on the terminal, before any window or display is needed.
// True when one of them was asked.
bool answeredOnTheTerminal(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--help" || argument == "-h") {
            std::printf("Uso: velmora [FILE.bck]\n"
                        "\n"
                        "Compila e stampa le raccomandate e gli avvisi di ricevimento sui moduli prestampati.\n"
                        "\n"
                        "  FILE.bck       un file di raccomandate da caricare all'avvio (se il programma\n"
                        "                 è già aperto, il file passa alla finestra aperta)\n"
                        "  -h, --help     mostra questo aiuto\n"
                        "  -v, --version  mostra la versione del programma\n"
                        "\n"
                        "Per stampare, importare e controllare i modelli senza finestre: velmora-cli --help\n");
            return true;
        }
        if (argument == "--version" || argument == "-v") {
            std::printf("velmora %s\n", VELMORA_VERSION);
            return true;
        }
    }
    return false;
}

int main(int argc, char *argv[])
{
    if (answeredOnTheTerminal(argc, argv))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("it.velmora.Velmora"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("velmora")));

    // Dates, numbers and month names in Italian in every window, the template
    // editor's preview included, whatever the machine's language; Qt's own texts
    // (dialog buttons, calendar) too.
    table::ProgramLocale::install();
    QTranslator qtItalian;
    if (qtItalian.load(table::ProgramLocale::italian(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtItalian);

    // VELMORA_NO_BOXES=1 (tests only) prints errors and questions instead of showing boxes;
    // a question printed this way is left unanswered.
    const bool noBoxes = qEnvironmentVariableIntValue("VELMORA_NO_BOXES") == 1;
    PrintedPrompts printedPrompts;
    if (noBoxes)
        ui::Prompts::install(&printedPrompts);
    const struct RealBoxesAgain {
        ~RealBoxesAgain() { ui::Prompts::install(nullptr); }
    } realBoxesAgain;

    // The folder of the data files: beside the program, or the user's own when the
    // program is installed or its folder is read-only.
    const QString programFolder = QCoreApplication::applicationDirPath();
    const app::DataFolder::Choice folder = app::DataFolder::choose(
        programFolder, app::DataFolder::writable(programFolder), QStringLiteral(VELMORA_INSTALLED_DATA),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));

    // One copy of the program per data folder: started again, the program hands its
    // files to the copy that runs and ends, so the letters always have one window
    // and one recovery journal.
    const QStringList files = commandLineFiles();
    app::InstanceGuard guard(folder.data);
    switch (guard.claim(files)) {
    case app::InstanceGuard::Outcome::HandedOver:
        return 0;
    case app::InstanceGuard::Outcome::Unreachable:
        ui::Prompts::current().error(nullptr, guard.unreachableMessage());
        return 1;
    case app::InstanceGuard::Outcome::First:
        break;
    }

    auto *main = new app::TFormPrincipale;
    main->setAttribute(Qt::WA_DeleteOnClose);
    app::FormPrincipale = main;

    if (folder.userFolder) {
        const app::DataFolder::Outcome prepared = app::DataFolder::prepare(folder.shipped, folder.data);
        QStringList errors = prepared.errors;
        if (!prepared.newer.isEmpty()) {
            const QString question = app::DataFolder::newerQuestion(prepared.newer);
            if (noBoxes) {
                std::fprintf(stderr, "%s\n", qPrintable(question));
            } else {
                const ui::Prompts::Answer answer = ui::Prompts::current().confirm(main, question);
                if (answer == ui::Prompts::Answer::Yes || answer == ui::Prompts::Answer::No)
                    errors += app::DataFolder::answerNewer(folder.shipped, folder.data, prepared.newer,
                                                           answer == ui::Prompts::Answer::Yes);
            }
        }
        if (!errors.isEmpty()) {
            const QString text = errors.join(QLatin1Char('\n'));
            if (noBoxes)
                std::fprintf(stderr, "%s\n", qPrintable(text));
            else
                ui::Prompts::current().error(main, text);
        }
        main->setTemplateFolder(folder.data);
        main->showDataFolder(folder.data);
    }

    // The data module opens the address book; the program cannot run without it. The book
    // is read while the window comes up; a window that needs it first waits for the read.
    auto *dataModule = new addressbook::AddressBook(folder.data, &app);
    addressbook::DataModule1 = dataModule;
    bool bookFailed = false;
    QObject::connect(dataModule, &addressbook::AddressBook::readFinished, main,
                     [&bookFailed, main, noBoxes](const QString &error) {
                         if (error.isEmpty() || bookFailed)
                             return;
                         bookFailed = true;
                         if (noBoxes)
                             std::fprintf(stderr, "%s\n", qPrintable(error));
                         else
                             ui::Prompts::current().error(main, error);
                         // Said before the event loop runs too: the exit waits for it.
                         QMetaObject::invokeMethod(
                             qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
                     });
    dataModule->startReading();
    // Another desk on the same book: which version of an entry changed at both stays is the
    // clerk's choice, and what the other desk wrote shows up within seconds.
    dataModule->setConflictChooser([](const QString &question) {
        const int answer =
            ui::Prompts::current().choose(QApplication::activeWindow(), question,
                                          {addressbook::AddressBook::keepMineText(),
                                           addressbook::AddressBook::keepTheirsText(), QStringLiteral("Annulla")},
                                          2);
        switch (answer) {
        case 0:
            return addressbook::AddressBook::ConflictChoice::KeepMine;
        case 1:
            return addressbook::AddressBook::ConflictChoice::KeepTheirs;
        default:
            return addressbook::AddressBook::ConflictChoice::Stop;
        }
    });
    dataModule->watch(3000);

    // Letters left by a run that did not end cleanly are offered back before the
    // window takes input; from then on the working set is journaled.
    // The journal lives in the data folder, which only this copy runs on.
    app::WorkingSetRecovery recovery(*main->workingSet(), folder.data, main);
    recovery.start();
    const QString dataFolder = history::PrintHistory::userDataFolder();

    // Every print to a printer goes into the print history; a year is kept unless
    // the stored settings say otherwise.
    int keepDays = history::PrintHistory::kDefaultKeepDays;
    if (const auto stored = settings::SettingsFile::open())
        keepDays = stored->value(history::PrintHistory::keepDaysKey(), keepDays).toInt();
    history::PrintHistory printHistory(QDir(dataFolder).filePath(history::PrintHistory::fileName()));
    printHistory.open(keepDays); // a failure is said at the first print, which goes on regardless
    main->setPrintSink(&printHistory);
    if (QMenu *menu = main->templatesButton()->menu()) {
        QAction *historyItem = menu->addAction(QStringLiteral("Storico stampe"));
        historyItem->setObjectName(QStringLiteral("StoricoStampe1"));
        QObject::connect(historyItem, &QAction::triggered, main, [main, &printHistory] {
            history::TStoricoStampe window(
                printHistory, *main->workingSet(),
                [&printHistory](QWidget *parent, printing::PrintJob job) {
                    return printing::PrintRoad::print(parent, std::move(job), &printHistory);
                },
                main);
            window.exec();
        });
        // "registra": prints to a PDF file and PDF exports go into the history too, for this run.
        QAction *recordFiles = menu->addAction(QStringLiteral("Registra nello storico anche le stampe su PDF"));
        recordFiles->setObjectName(QStringLiteral("RegistraPdf1"));
        recordFiles->setCheckable(true);
        QObject::connect(recordFiles, &QAction::toggled,
                         [&printHistory](bool on) { printHistory.setRecordsFilePrints(on); });
    }

    main->show();
    // For the start-up benchmark: say when the window is on screen, and end there.
    if (qEnvironmentVariableIntValue("VELMORA_EXIT_WHEN_SHOWN") == 1) {
        auto *look = new QTimer(main);
        QObject::connect(look, &QTimer::timeout, main, [main, look] {
            if (!main->windowHandle() || !main->windowHandle()->isExposed())
                return;
            look->stop();
            std::fprintf(stderr, "finestra visibile\n");
            QCoreApplication::exit(0);
        });
        look->start(1);
    }
    // A letter taken back while it was being typed is checked before the window shows;
    // what the check says goes over the status line only now that it is laid out.
    if (QStatusBar *status = main->statusBar(); !status->currentMessage().isEmpty()) {
        const QString message = status->currentMessage();
        status->clearMessage();
        status->showMessage(message);
    }

    // The program started again, or a file named on this copy's own command line.
    CallAnswer calls(guard, *main);
    QObject::connect(
        &guard, &app::InstanceGuard::called, main, [&calls] { calls.answer(); }, Qt::QueuedConnection);
    QObject::connect(
        main, &app::TFormPrincipale::activated, main, [&calls] { calls.openWaiting(); }, Qt::QueuedConnection);
    if (!files.isEmpty())
        guard.addCall(files);
    QTimer::singleShot(0, main, [&calls] { calls.answer(); });

    const int result = QApplication::exec();
    recovery.finish();
    return result;
}
