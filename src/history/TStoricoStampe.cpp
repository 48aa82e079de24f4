/*
 * A modal dialog over the print history: a tree of prints grouped by day, a table of the current
 * print's letters, and buttons to reprint one letter, reprint the whole print or load its letters
 * into the working set. refresh() rereads the prints matching the search text into m_entries and
 * rebuilds the tree, with each print item storing its index there. showLetters() loads the current
 * print's letters into m_shown, which the buttons then use. Reprints go through the print callback
 * given at construction, and a successful one refreshes the list.
 */
#include "history/TStoricoStampe.h"

#include "history/Reprint.h"
#include "letters/WorkingSet.h"
#include "ui/Prompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora::history {

namespace {
// Columns of the letter list: the field shown and its heading.
const struct {
    // Looked up by name in the working set's field list every time the letters are shown.
    const char *field;
    const char *heading;
} kLetterColumns[] = {
    {"RecId", "N°"},
    {"NumRaccomandata", "N° Raccomandata"},
    {"Destinatario", "Destinatario"},
    {"Des_Comune", "Comune"},
    {"Mittente", "Mittente"},
};
} // namespace

QString TStoricoStampe::documentName(printing::PrintDocument document)
{
    return printing::documentName(document);
}

TStoricoStampe::TStoricoStampe(PrintHistory &history, letters::WorkingSet &workingSet, Print print, QWidget *parent)
    : QDialog(parent)
    , m_history(history)
    , m_workingSet(workingSet)
    , m_print(std::move(print))
{
    setObjectName(QStringLiteral("StoricoStampe"));
    setWindowTitle(QStringLiteral("Storico stampe"));
    setModal(true);

    auto *searchRow = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("Cerca destinatario o n° raccomandata:"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("EditCerca"));
    m_search->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_search);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);

    m_prints = new QTreeWidget(this);
    m_prints->setObjectName(QStringLiteral("ListaStampe"));
    m_prints->setHeaderLabels({QStringLiteral("Stampa"), QStringLiteral("Documento"), QStringLiteral("Lettere"),
                               QStringLiteral("Primo destinatario"), QStringLiteral("Stampante")});
    m_prints->setRootIsDecorated(true);
    m_prints->setUniformRowHeights(true);

    m_letters = new QTableWidget(0, int(std::size(kLetterColumns)), this);
    m_letters->setObjectName(QStringLiteral("ListaLettere"));
    QStringList headings;
    for (const auto &c : kLetterColumns)
        headings.append(QString::fromUtf8(c.heading));
    m_letters->setHorizontalHeaderLabels(headings);
    m_letters->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_letters->setSelectionMode(QAbstractItemView::SingleSelection);
    m_letters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_letters->verticalHeader()->hide();
    m_letters->horizontalHeader()->setStretchLastSection(true);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_prints);
    split->addWidget(m_letters);

    m_reprintLetter = new QPushButton(QStringLiteral("Ristampa lettera"), this);
    m_reprintLetter->setObjectName(QStringLiteral("BtnRistampaLettera"));
    m_reprintAll = new QPushButton(QStringLiteral("Ristampa tutta la stampa"), this);
    m_reprintAll->setObjectName(QStringLiteral("BtnRistampaTutto"));
    m_load = new QPushButton(QStringLiteral("Carica nelle raccomandate"), this);
    m_load->setObjectName(QStringLiteral("BtnCarica"));
    auto *close = new QPushButton(QStringLiteral("Chiudi"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_reprintLetter);
    buttons->addWidget(m_reprintAll);
    buttons->addWidget(m_load);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    // Every change of the search text reruns the query, and every change of the current print
    // rereads its letters.
    connect(m_search, &QLineEdit::textChanged, this, &TStoricoStampe::refresh);
    connect(m_prints, &QTreeWidget::currentItemChanged, this, &TStoricoStampe::showLetters);
    connect(m_reprintLetter, &QPushButton::clicked, this, &TStoricoStampe::BtnRistampaLetteraClick);
    connect(m_reprintAll, &QPushButton::clicked, this, &TStoricoStampe::BtnRistampaTuttoClick);
    connect(m_load, &QPushButton::clicked, this, &TStoricoStampe::BtnCaricaClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Sized in character units so the window scales with the font: about 110 average characters
    // wide and 40 lines high.
    const int em = fontMetrics().averageCharWidth();
    resize(110 * em, 40 * fontMetrics().height());
    refresh();
}

// The prints under one heading per day, newest first; the newest print is current.
void TStoricoStampe::refresh()
{
    QString error;
    m_entries = m_history.prints(m_search->text(), &error);
    if (!error.isEmpty())
        ui::Prompts::current().error(this, error);
    m_prints->clear();
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    QTreeWidgetItem *day = nullptr;
    QDate dayDate;
    QTreeWidgetItem *first = nullptr;
    // Prints arrive newest first, so a new day heading opens whenever the date differs from the
    // previous print's. Day items carry no index, which is how currentPrint() tells them apart.
    for (int i = 0; i < m_entries.size(); ++i) {
        const PrintEntry &e = m_entries.at(i);
        if (!day || e.printedAt.date() != dayDate) {
            dayDate = e.printedAt.date();
            day = new QTreeWidgetItem(m_prints, {italian.toString(dayDate, QStringLiteral("dddd d MMMM yyyy"))});
            day->setFirstColumnSpanned(true);
            day->setExpanded(true);
        }
        auto *item = new QTreeWidgetItem(day,
                                         {e.printedAt.toString(QStringLiteral("HH:mm:ss")), documentName(e.document),
                                          QString::number(e.letterCount), e.firstRecipient, e.printer});
        item->setData(0, Qt::UserRole, i);
        if (!first)
            first = item;
    }
    for (int c = 0; c < m_prints->columnCount(); ++c)
        m_prints->resizeColumnToContents(c);
    // With no prints, first is null, no item is current, and showLetters() empties the table.
    m_prints->setCurrentItem(first);
    showLetters();
}

// Points into m_entries, so it is valid only until the next refresh(); a day heading or an empty
// selection gives null.
const PrintEntry *TStoricoStampe::currentPrint() const
{
    const QTreeWidgetItem *item = m_prints->currentItem();
    if (!item || !item->data(0, Qt::UserRole).isValid())
        return nullptr;
    return &m_entries.at(item->data(0, Qt::UserRole).toInt());
}

void TStoricoStampe::showLetters()
{
    const PrintEntry *entry = currentPrint();
    m_shown = entry ? m_history.letters(entry->id) : QList<PrintedLetter>();
    m_letters->setRowCount(int(m_shown.size()));
    for (int row = 0; row < m_shown.size(); ++row) {
        for (int c = 0; c < int(std::size(kLetterColumns)); ++c) {
            // Indexes from the working set's field list are applied to the stored vectors; value()
            // gives an empty QVariant for any index outside the vector, which shows as an empty
            // cell.
            const int field = m_workingSet.fieldIndex(QString::fromLatin1(kLetterColumns[c].field));
            m_letters->setItem(row, c, new QTableWidgetItem(m_shown.at(row).value(field).toString()));
        }
    }
    // Long names would push the other columns out of sight: a column takes its
    // contents' width up to about thirty characters.
    m_letters->resizeColumnsToContents();
    const int widest = 30 * fontMetrics().averageCharWidth();
    for (int c = 0; c < m_letters->columnCount(); ++c)
        m_letters->setColumnWidth(c, qMin(m_letters->columnWidth(c), widest));
    // The first letter is selected so that Ristampa lettera has a row to use; the three buttons
    // are enabled only when the print has letters.
    if (!m_shown.isEmpty())
        m_letters->selectRow(0);
    m_reprintLetter->setEnabled(!m_shown.isEmpty());
    m_reprintAll->setEnabled(!m_shown.isEmpty());
    m_load->setEnabled(!m_shown.isEmpty());
}

// Template or preparation errors are shown but do not stop the reprint; only an empty page list
// does. When the callback reports that the print went out, the lists are refreshed, which also
// makes the newest print current.
void TStoricoStampe::reprint(const QList<int> &positions)
{
    const PrintEntry *entry = currentPrint();
    if (!entry)
        return;
    ui::Prompts &prompts = ui::Prompts::current();
    QStringList errors;
    printing::PrintJob job = Reprint::job(*entry, m_shown, positions, &errors);
    if (!errors.isEmpty())
        prompts.error(this, errors.join(QLatin1Char('\n')));
    if (job.pages.pages.isEmpty()) {
        prompts.information(this, QStringLiteral("Non ci sono pagine da stampare."));
        return;
    }
    // A reprint is a print like any other: the printer's calibration, and into the
    // history with the template it used.
    if (!m_print(this, std::move(job)))
        return;
    refresh();
}

void TStoricoStampe::BtnRistampaLetteraClick()
{
    // The table row is the letter's position in the print, because letters() and the table both
    // keep the printed order.
    const int row = m_letters->currentRow();
    if (row < 0)
        return;
    reprint({row});
}

void TStoricoStampe::BtnRistampaTuttoClick()
{
    // An empty position list means every letter.
    reprint({});
}

// Into an empty working set the letters simply go; over letters in progress the clerk
// chooses to replace them or to add after them, and a box closed without an answer
// changes nothing.
void TStoricoStampe::BtnCaricaClick()
{
    if (m_shown.isEmpty())
        return;
    ui::Prompts &prompts = ui::Prompts::current();
    bool replace = false;
    if (!m_workingSet.isEmpty()) {
        // Picks singular or plural wording; the warning about unsaved letters is added only when
        // there are some.
        const bool one = m_workingSet.recordCount() <= 1;
        QString question = one
            ? QStringLiteral("C'è già una raccomandata in corso.")
            : QStringLiteral("Ci sono già %1 raccomandate in corso.").arg(m_workingSet.recordCount());
        question += QStringLiteral("\nLe raccomandate di questa stampa (%1) devono %2 o essere aggiunte dopo?")
                        .arg(m_shown.size())
                        .arg(one ? QStringLiteral("sostituirla") : QStringLiteral("sostituirle"));
        if (m_workingSet.hasUnsavedLetters())
            question += QStringLiteral("\nSostituendo, le raccomandate non salvate andranno perdute.");
        // The values are the indices of the three choices given to choose(), with Add as the
        // default.
        enum { Replace, Add, Cancel };
        const int answer = prompts.choose(
            this, question, {QStringLiteral("Sostituire"), QStringLiteral("Aggiungere"), QStringLiteral("Annulla")},
            Add);
        if (answer != Replace && answer != Add)
            return;
        replace = answer == Replace;
    }
    if (replace)
        m_workingSet.clearAll();
    // Replacing clears the set first; in both cases the letters are appended as new records
    // numbered by the set.
    Reprint::appendTo(m_workingSet, m_shown);
    prompts.information(
        this,
        replace ? QStringLiteral("Le raccomandate in corso sono state sostituite dalle %1 "
                                 "raccomandate della stampa.")
                      .arg(m_shown.size())
                : QStringLiteral("Sono state aggiunte %1 raccomandate a quelle in corso.").arg(m_shown.size()));
}

} // namespace velmora::history
