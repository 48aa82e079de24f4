#pragma once

#include "report/ui/PrintDialogs.h"

#include <QPrinter>
#include <QString>

// Answers the print dialog: cancelled unless a PDF file is given, in which
// case the printer writes to it. Installed for the lifetime of the object.
class FakePrintDialogs : public velmora::reportui::PrintDialogs {
public:
    FakePrintDialogs() { PrintDialogs::install(this); }
    ~FakePrintDialogs() override { PrintDialogs::install(nullptr); }

    QString pdfFile; // empty: the dialog is cancelled
    int fromPage = 0; // a page range when set (1-based)
    int toPage = 0;
    int asked = 0;
    int lastPageCount = -1;
    // The printer the clerk picks (empty: the file) and whether the
    // "Stampa senza calibrazione" box is ticked; the profile the dialog named.
    QString printerName;
    bool withoutProfile = false;
    QString offeredProfile;
    QString lastDocName; // the job's name for the printer's queue

    bool askPrint(QWidget *, QPrinter &printer, int pageCount, int) override
    {
        ++asked;
        lastPageCount = pageCount;
        lastDocName = printer.docName();
        if (pdfFile.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile);
        if (fromPage > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(fromPage, toPage);
        }
        return true;
    }

    bool askPrintWithProfile(QWidget *parent, QPrinter &printer, int pageCount, int currentPage,
                             velmora::reportui::ProfileChoice &choice) override
    {
        if (!askPrint(parent, printer, pageCount, currentPage))
            return false;
        const auto profile = profileFor(choice.lookup, printerName, QString());
        offeredProfile = profile ? profile->name : QString();
        choice.printerName = printerName;
        choice.useProfile = !withoutProfile;
        return true;
    }
};
