#pragma once

#include "report/paint/PaperCorrection.h"

#include <QString>
#include <QStringList>
#include <QTransform>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace velmora::reportui {

// The profiles kept for the printers: the one kept under a printer key (see
// PrintDialogs::printerKey), or nothing.
using ProfileLookup = std::function<std::optional<report::PaperCorrection>(const QString &printerKey)>;

// What the print dialog is told about the printers' profiles and what it
// answers: the printer (and tray) chosen and whether its profile is used.
struct ProfileChoice {
    ProfileLookup lookup; // the profiles kept; may be empty
    QString printerName; // the chosen printer; empty for a file
    QString tray; // its tray, empty for the automatic choice
    bool useProfile = true; // false when the clerk asked to print without it
};

// The print dialog seam: the real dialog unless a test installed another.
class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;

    // Shows the print dialog (printer, page range, copies) for a document of
    // pageCount pages whose page currentPage (0-based, -1 none) is on show.
    // False when cancelled; the printer then must not be used.
    virtual bool askPrint(QWidget *parent, QPrinter &printer, int pageCount, int currentPage) = 0;

    // The same dialog, which also names the profile of the chosen printer and
    // lets the clerk print without it. By default: askPrint, then the key of
    // the printer and tray it chose.
    virtual bool askPrintWithProfile(QWidget *parent, QPrinter &printer, int pageCount, int currentPage,
                                     ProfileChoice &choice);

    static PrintDialogs &current();
    static void install(PrintDialogs *dialogs); // nullptr restores the real dialog

    // The profiles every print looks up (the program installs the stored ones).
    static void setProfileLookup(ProfileLookup lookup);
    static const ProfileLookup &profileLookup();

    // Asks with the installed profiles; *paperMm is the correction to print
    // with, the identity when the printer has no profile, prints to a file or
    // the clerk chose to print without it.
    static bool askPrintCorrected(QWidget *parent, QPrinter &printer, int pageCount, int currentPage,
                                  QTransform *paperMm);

    // The name a profile is kept under: the printer's name, followed by the
    // tray in brackets when there is one.
    static QString printerKey(const QString &printerName, const QString &tray);
    // The printer a QPrinter prints on, empty when it writes a file; its tray
    // by its Italian name, empty for the automatic choice.
    static QString printerName(const QPrinter &printer);
    static QString trayName(const QPrinter &printer);
    // The Italian names of the trays a printer may report.
    static QStringList trayNames();
    // The profile for the printer and tray, else the one for the printer alone.
    static std::optional<report::PaperCorrection> profileFor(const ProfileLookup &lookup, const QString &printerName,
                                                             const QString &tray);
};

} // namespace velmora::reportui
