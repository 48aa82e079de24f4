#include "addressbook/Archivi.h"
#include "app/DataFolder.h"
#include "app/Form_Principale.h"
#include "app/WindowRefs.h"
#include "app/WorkingSetRecovery.h"
#include "history/PrintHistory.h"
#include "history/PrintRecorder.h"
#include "history/TStoricoStampe.h"
#include "settings/SettingsFile.h"
#include "table/ProgramLocale.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QDir>
#include <QMenu>
#include <QStandardPaths>
#include <QToolButton>
#include <QTranslator>

#include <cstdio>

using namespace velmora;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora"));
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

    auto *main = new app::TFormPrincipale;
    main->setAttribute(Qt::WA_DeleteOnClose);
    app::FormPrincipale = main;

    // The folder of the data files: beside the program, or the user's own when the
    // program is installed or its folder is read-only.
    const QString programFolder = QCoreApplication::applicationDirPath();
    const app::DataFolder::Choice folder = app::DataFolder::choose(
        programFolder, app::DataFolder::writable(programFolder), QStringLiteral(VELMORA_INSTALLED_DATA),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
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

    // The data module opens the address book; the program cannot run without it.
    auto *dataModule = new addressbook::TDataModule1(folder.data, &app);
    addressbook::DataModule1 = dataModule;
    if (const table::TableError e = dataModule->DataModuleCreate()) {
        if (noBoxes)
            std::fprintf(stderr, "%s\n", qPrintable(e.message));
        else
            ui::Prompts::current().error(main, e.message);
        delete main;
        return 1;
    }

    // Letters left by a run that did not end cleanly are offered back before the
    // window takes input; from then on the working set is journaled.
    const QString dataFolder = history::PrintHistory::userDataFolder();
    app::WorkingSetRecovery recovery(*main->workingSet(), dataFolder, main);
    recovery.start();

    // Every print to a printer goes into the print history; a year is kept unless
    // the stored settings say otherwise.
    int keepDays = history::PrintHistory::kDefaultKeepDays;
    if (const auto stored = settings::SettingsFile::open())
        keepDays = stored->value(history::PrintHistory::keepDaysKey(), keepDays).toInt();
    history::PrintHistory printHistory(QDir(dataFolder).filePath(history::PrintHistory::fileName()));
    printHistory.open(keepDays); // a failure is said at the first print, which goes on regardless
    history::PrintRecorder::install(&printHistory);
    if (QMenu *menu = main->templatesButton()->menu()) {
        QAction *historyItem = menu->addAction(QStringLiteral("Storico stampe"));
        historyItem->setObjectName(QStringLiteral("StoricoStampe1"));
        QObject::connect(historyItem, &QAction::triggered, main, [main, &printHistory] {
            history::TStoricoStampe window(printHistory, *main->workingSet(), main);
            window.exec();
        });
        // "registra": prints to a PDF file and PDF exports go into the history too, for this run.
        QAction *recordFiles = menu->addAction(QStringLiteral("Registra nello storico anche le stampe su PDF"));
        recordFiles->setObjectName(QStringLiteral("RegistraPdf1"));
        recordFiles->setCheckable(true);
        QObject::connect(recordFiles, &QAction::toggled, [](bool on) { history::PrintRecorder::setRecordFilePrints(on); });
    }

    main->show();
    const int result = QApplication::exec();
    history::PrintRecorder::install(nullptr);
    recovery.finish();
    return result;
}
