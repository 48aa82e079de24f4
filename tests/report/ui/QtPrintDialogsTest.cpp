#include "report/ui/QtPrintDialogs.h"
#include "common/ModalBox.h"

#include <QApplication>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

using namespace velmora;

class TestQtPrintDialogs : public QObject {
    Q_OBJECT

private slots:
    // Writing a file, the "Calibrazione" tab says no profile applies, even
    // though a profile is kept under the text of the file entry, and the
    // title names no profile; the dialog's answer prints without one.
    void fileEntryIsNoPrinter()
    {
        reportui::ProfileChoice choice;
        choice.lookup = [](const QString &) {
            report::PaperCorrection c;
            c.name = QStringLiteral("Ufficio");
            c.offsetX = 1.0;
            return std::optional<report::PaperCorrection>(c);
        };
        QString tab;
        QString title;
        NextModal<QPrintDialog> shown([&](QPrintDialog *dialog) {
            const auto close = qScopeGuard([dialog] { dialog->reject(); });
            tab = dialog->findChild<QLabel *>(QStringLiteral("calibrationProfile"))->text();
            title = dialog->windowTitle();
        });
        QPrinter printer;
        reportui::QtPrintDialogs dialogs;
        dialogs.askPrintWithProfile(nullptr, printer, 1, -1, choice);
        QVERIFY(shown.seen());
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            QVERIFY2(tab.contains(QLatin1String("su file")), qPrintable(tab));
            QCOMPARE(title, QStringLiteral("Stampa"));
        } else {
            QVERIFY2(tab.contains(QLatin1String("Ufficio")), qPrintable(tab));
            QVERIFY2(title.contains(QLatin1String("Ufficio")), qPrintable(title));
        }
    }
};

QTEST_MAIN(TestQtPrintDialogs)
#include "QtPrintDialogsTest.moc"
