#pragma once

#include "history/PrintHistory.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace velmora::letters {
class WorkingSet;
}

namespace velmora::history {

// "Storico stampe": the prints by day, with a search on recipient and registered
// number; the letters of one print; reprinting one letter or the whole print with
// the template and set-up it had; loading its letters into the working set.
class TStoricoStampe : public QDialog {
    Q_OBJECT
public:
    // How a reprint goes out: the program's one way to print (the print dialog with the
    // printer's calibration, then the history). False when cancelled or failed.
    using Print = std::function<bool(QWidget *parent, printing::PrintJob job)>;

    TStoricoStampe(PrintHistory &history, letters::WorkingSet &workingSet, Print print, QWidget *parent = nullptr);

    QLineEdit *searchEdit() const { return m_search; }
    QTreeWidget *printList() const { return m_prints; }
    QTableWidget *letterList() const { return m_letters; }
    QPushButton *reprintLetterButton() const { return m_reprintLetter; }
    QPushButton *reprintAllButton() const { return m_reprintAll; }
    QPushButton *loadButton() const { return m_load; }

    static QString documentName(printing::PrintDocument document);

public slots:
    void BtnRistampaLetteraClick();
    void BtnRistampaTuttoClick();
    void BtnCaricaClick();

private:
    void refresh();
    void showLetters();
    const PrintEntry *currentPrint() const;
    void reprint(const QList<int> &positions);

    PrintHistory &m_history;
    letters::WorkingSet &m_workingSet;
    Print m_print;
    QList<PrintEntry> m_entries;
    QList<PrintedLetter> m_shown; // letters of the current print
    QLineEdit *m_search = nullptr;
    QTreeWidget *m_prints = nullptr;
    QTableWidget *m_letters = nullptr;
    QPushButton *m_reprintLetter = nullptr;
    QPushButton *m_reprintAll = nullptr;
    QPushButton *m_load = nullptr;
};

} // namespace velmora::history
