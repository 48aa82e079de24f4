/*
 * Provides the shared PrintDialogs helpers and QtPrintDialogs, the Qt-based print dialog.
 * current() returns a dialog set through install(), or else a single static real one. The profile
 * lookup lives in one function-local static that every print reads. askPrintCorrected calls
 * askPrintWithProfile on the current dialog, and then turns the chosen printer and tray into a
 * paper transform through profileFor, falling back to the identity. The Qt dialog adds a
 * "Calibrazione" tab that shows which profile applies as the user changes printer or ticks the
 * opt-out box.
 */
#include "report/ui/QtPrintDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>

namespace velmora::reportui {

namespace {

// While null, current() returns the real Qt dialog.
PrintDialogs *g_installed = nullptr;

// A function-local static, created on first use, holds the lookup that setProfileLookup replaces.
ProfileLookup &installedLookup()
{
    static ProfileLookup lookup;
    return lookup;
}

void setUp(QPrintDialog &dialog, int pageCount, int currentPage)
{
    dialog.setWindowTitle(QStringLiteral("Stampa"));
    // The upper bound is at least 1, so a report with no pages still gives a valid range of 1..1.
    dialog.setMinMax(1, qMax(1, pageCount));
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintToFile
        | QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies;
    if (currentPage >= 0)
        options |= QAbstractPrintDialog::PrintCurrentPage;
    dialog.setOptions(options);
}

// What the "Calibrazione" tab says of a printer's profile.
QString profileText(const ProfileLookup &lookup, const QString &printer, const QString &tray)
{
    // An empty printer name stands for printing to a file, as printerName returns it.
    if (printer.isEmpty())
        return QStringLiteral("La stampa su file non usa profili di calibrazione.");
    const auto profile = PrintDialogs::profileFor(lookup, printer, tray);
    if (!profile)
        return QStringLiteral("Nessun profilo di calibrazione per la stampante \"%1\".").arg(printer);
    // Numbers use Italian formatting. For example, an offset of 0.5 reads "0,50", and a scale of
    // 1.02 reads "102,00 %".
    const QLocale it(QLocale::Italian, QLocale::Italy);
    return QStringLiteral("Profilo di calibrazione in uso: \"%1\"\n"
                          "spostamento X %2 mm, Y %3 mm; scala X %4 %, Y %5 %")
        .arg(profile->name, it.toString(profile->offsetX, 'f', 2), it.toString(profile->offsetY, 'f', 2),
             it.toString(profile->scaleX * 100, 'f', 2), it.toString(profile->scaleY * 100, 'f', 2));
}

} // namespace

PrintDialogs &PrintDialogs::current()
{
    static QtPrintDialogs real;
    return g_installed ? *g_installed : real;
}

void PrintDialogs::install(PrintDialogs *dialogs)
{
    g_installed = dialogs;
}

void PrintDialogs::setProfileLookup(ProfileLookup lookup)
{
    installedLookup() = std::move(lookup);
}

const ProfileLookup &PrintDialogs::profileLookup()
{
    return installedLookup();
}

// Fallback for dialogs without a calibration tab: useProfile keeps its value from the caller,
// which is true by default.
bool PrintDialogs::askPrintWithProfile(QWidget *parent, QPrinter &printer, int pageCount, int currentPage,
                                       ProfileChoice &choice)
{
    if (!askPrint(parent, printer, pageCount, currentPage))
        return false;
    choice.printerName = printerName(printer);
    choice.tray = trayName(printer);
    return true;
}

bool PrintDialogs::askPrintCorrected(QWidget *parent, QPrinter &printer, int pageCount, int currentPage,
                                     QTransform *paperMm)
{
    ProfileChoice choice;
    choice.lookup = profileLookup();
    if (!current().askPrintWithProfile(parent, printer, pageCount, currentPage, choice))
        return false;
    *paperMm = QTransform();
    if (choice.useProfile && !choice.printerName.isEmpty()) {
        if (const auto profile = profileFor(choice.lookup, choice.printerName, choice.tray))
            *paperMm = profile->transform();
    }
    return true;
}

QString PrintDialogs::printerKey(const QString &printerName, const QString &tray)
{
    // For example, the printer "Ufficio" with tray "Manuale" gives "Ufficio (Manuale)", and with
    // no tray just "Ufficio".
    return tray.isEmpty() ? printerName : QStringLiteral("%1 (%2)").arg(printerName, tray);
}

QString PrintDialogs::printerName(const QPrinter &printer)
{
    // PDF output or a set output file counts as printing to a file, even when a printer name is
    // also set.
    if (printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty())
        return {};
    return printer.printerName();
}

QStringList PrintDialogs::trayNames()
{
    return {QStringLiteral("Superiore"),     QStringLiteral("Inferiore"),       QStringLiteral("Centrale"),
            QStringLiteral("Manuale"),       QStringLiteral("Buste"),           QStringLiteral("Buste manuale"),
            QStringLiteral("Trattore"),      QStringLiteral("Piccolo formato"), QStringLiteral("Grande formato"),
            QStringLiteral("Alta capacità"), QStringLiteral("Cassetto"),        QStringLiteral("Modulo"),
            QStringLiteral("Personalizzato")};
}

QString PrintDialogs::trayName(const QPrinter &printer)
{
    const QStringList names = trayNames();
    // The indices below must follow the order of trayNames. Sources not listed here fall to
    // "Personalizzato" at index 12.
    switch (printer.paperSource()) {
    case QPrinter::Auto:
    case QPrinter::OnlyOne: // also "Upper": no tray to tell apart
        return {};
    case QPrinter::Lower:
        return names.at(1);
    case QPrinter::Middle:
        return names.at(2);
    case QPrinter::Manual:
        return names.at(3);
    case QPrinter::Envelope:
        return names.at(4);
    case QPrinter::EnvelopeManual:
        return names.at(5);
    case QPrinter::Tractor:
        return names.at(6);
    case QPrinter::SmallFormat:
        return names.at(7);
    case QPrinter::LargeFormat:
        return names.at(8);
    case QPrinter::LargeCapacity:
        return names.at(9);
    case QPrinter::Cassette:
        return names.at(10);
    case QPrinter::FormSource:
        return names.at(11);
    default:
        return names.at(12);
    }
}

std::optional<report::PaperCorrection> PrintDialogs::profileFor(const ProfileLookup &lookup, const QString &printerName,
                                                                const QString &tray)
{
    if (!lookup || printerName.isEmpty())
        return std::nullopt;
    // The tray-specific profile wins. For example, with no profile kept under "Ufficio (Manuale)",
    // the one kept under "Ufficio" is returned.
    if (!tray.isEmpty()) {
        if (auto profile = lookup(printerKey(printerName, tray)))
            return profile;
    }
    return lookup(printerName);
}

bool QtPrintDialogs::askPrint(QWidget *parent, QPrinter &printer, int pageCount, int currentPage)
{
    // Used when no profile tab is needed; QDialog's accept result means the printer is set up and
    // can be used.
    QPrintDialog dialog(&printer, parent);
    setUp(dialog, pageCount, currentPage);
    return dialog.exec() == QDialog::Accepted;
}

bool QtPrintDialogs::askPrintWithProfile(QWidget *parent, QPrinter &printer, int pageCount, int currentPage,
                                         ProfileChoice &choice)
{
    QPrintDialog dialog(&printer, parent);
    setUp(dialog, pageCount, currentPage);

    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("calibrationTab"));
    tab->setWindowTitle(QStringLiteral("Calibrazione"));
    auto *v = new QVBoxLayout(tab);
    auto *about = new QLabel(tab);
    about->setObjectName(QStringLiteral("calibrationProfile"));
    about->setWordWrap(true);
    auto *without = new QCheckBox(QStringLiteral("Stampa &senza calibrazione"), tab);
    without->setObjectName(QStringLiteral("withoutCalibration"));
    v->addWidget(about);
    v->addWidget(without);
    v->addStretch(1);
    dialog.setOptionTabs({tab});

    // The tab follows the printer picked in the dialog, where Qt lets us see it;
    // the title names the profile in use, so it shows while the tab is hidden.
    // The list's last entry writes a file: its text is no printer's name.
    const QString tray = trayName(printer);
    // The tab starts from the printer the QPrinter already names, and the combo box updates it as
    // the choice changes.
    QString shown = printerName(printer);
    // Captures locals by reference. This is valid because the dialog, and with it the connections
    // owned by the tab, only run inside exec() below.
    auto show = [&] {
        about->setText(profileText(choice.lookup, shown, tray));
        const auto profile = profileFor(choice.lookup, shown, tray);
        dialog.setWindowTitle(profile && !without->isChecked()
                                  ? QStringLiteral("Stampa — calibrazione \"%1\"").arg(profile->name)
                                  : QStringLiteral("Stampa"));
    };
    show();
    // Looks up the dialog's printer list by object name. If it is not found, the tab keeps
    // describing the initial printer only.
    if (auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"))) {
        QObject::connect(printers, &QComboBox::currentTextChanged, tab, [&](const QString &name) {
            // A name that is not an installed printer, such as the print-to-file entry, counts as
            // no printer, so the text for printing to a file is shown.
            shown = QPrinterInfo::availablePrinterNames().contains(name) ? name : QString();
            show();
        });
    }
    QObject::connect(without, &QCheckBox::toggled, tab, [&] { show(); });

    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The answer is read back from the QPrinter after exec, not from the shown name, so it matches
    // what the dialog actually applied.
    choice.printerName = printerName(printer);
    choice.tray = trayName(printer);
    choice.useProfile = !without->isChecked();
    return true;
}

} // namespace velmora::reportui
