// The main window's tools for the office's day: the list of the set beside the forms, the
// count in the status bar, the marks on registered numbers, numbering by scanner and the
// deposit list. Kept apart from the window's construction in Form_Principale.cpp.
#include "app/Form_Principale.h"

#include "app/LetterListPanel.h"
#include "app/NumberBoxMarks.h"
#include "app/ScannerCapture.h"
#include "printing/DepositList.h"
#include "printing/PrintOperation.h"
#include "printing/PrintPresenter.h"
#include "ui/BoundLineEdit.h"
#include "ui/Prompts.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

constexpr int kDesignDpi = 106;
// The list's width beside the forms, in pixels as designed: with it the window still fits a
// 1366-pixel screen at 96 dpi.
constexpr int kListWidth = 600;
// The narrowest the list gets on a small screen: number, recipient and city still read.
constexpr int kMinListWidth = 300;
constexpr int kStatusMs = 6000;

const QString kNumberField = QStringLiteral("NumRaccomandata");

} // namespace

QWidget *TFormPrincipale::buildDayButtons()
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 6, 0, 0);
    v->setSpacing(4);

    m_letterListButton =
        makeButton(QStringLiteral("ElencoButton"), QStringLiteral("Elenco raccomandate"),
                   {QStringLiteral("Mostra o nasconde l'elenco di tutte le raccomandate"), QStringLiteral("(Ctrl+E)")});
    m_letterListButton->setCheckable(true);
    m_letterListButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(m_letterListButton, &QPushButton::toggled, this, &TFormPrincipale::showLetterList);

    m_assignNumbersButton = makeButton(QStringLiteral("AssegnaNumeriButton"), QStringLiteral("Assegna numeri"),
                                       {QStringLiteral("Dalla prima raccomandata senza numero:"),
                                        QStringLiteral("leggi con il lettore il codice di ogni modulo, in ordine.")});
    m_assignNumbersButton->setCheckable(true);
    m_assignNumbersButton->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    connect(m_assignNumbersButton, &QPushButton::toggled, this, &TFormPrincipale::assignNumbers);

    m_depositListButton = makeButton(QStringLiteral("DistintaButton"), QStringLiteral("Stampa distinta"),
                                     {QStringLiteral("Distinta di deposito da consegnare allo sportello"),
                                      QStringLiteral("con le raccomandate create")});
    m_depositListButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(m_depositListButton, &QPushButton::clicked, this, &TFormPrincipale::printDepositList);

    v->addWidget(m_letterListButton);
    v->addWidget(m_assignNumbersButton);
    v->addWidget(m_depositListButton);
    return box;
}

void TFormPrincipale::buildDayTools()
{
    ui::BoundLineEdit *letterNumber = m_letterEdits.value(kNumberField);
    m_numberMarks = new NumberBoxMarks(m_letters, {letterNumber, m_receiptEdits.value(kNumberField)}, this);
    // The clerk typing in a number box reads why it is marked without reaching for the mouse.
    connect(m_numberMarks, &NumberBoxMarks::markChanged, this, [this](QLineEdit *box, const QString &hint) {
        if (box->window()->focusWidget() != box)
            return;
        if (hint.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(hint);
    });
    auto *scanner = new ScannerCapture(letterNumber, this);
    connect(scanner, &ScannerCapture::scanned, this, &TFormPrincipale::takeScannedNumber);

    connect(m_letters, &table::Table::rowsReset, this, &TFormPrincipale::updateLetterCount);
    connect(m_letters, &table::Table::stateChanged, this, &TFormPrincipale::updateLetterCount);
    connect(m_letters, &table::Table::rowInserted, this, &TFormPrincipale::updateLetterCount);
    connect(m_letters, &table::Table::rowRemoved, this, &TFormPrincipale::updateLetterCount);
    updateLetterCount();

    auto *listKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    connect(listKey, &QShortcut::activated, m_letterListButton, &QPushButton::toggle);
}

void TFormPrincipale::updateLetterCount()
{
    const int count = m_letters->recordCount();
    m_letterCount->setText(count == 1 ? QStringLiteral("1 raccomandata")
                                      : QStringLiteral("%1 raccomandate").arg(count));
}

void TFormPrincipale::applyWindowSize()
{
    qreal dpi = logicalDpiY();
    if (dpi <= 0)
        dpi = 96;
    QSize size = designedSize(dpi);
    if (m_letterList && !m_letterList->isHidden()) {
        // The forms keep their designed room; the list has its own beside them, narrowed to
        // what the screen has left (its columns share the width, cut texts show in hints).
        int listWidth = qRound(kListWidth * dpi / kDesignDpi);
        if (const QScreen *shown = screen()) {
            const int frame = isVisible() ? frameGeometry().width() - width() : 0;
            const int room = shown->availableGeometry().width() - frame - size.width() - 6;
            listWidth = qMax(qRound(kMinListWidth * dpi / kDesignDpi), qMin(listWidth, room));
        }
        m_letterList->setFixedWidth(listWidth);
        size.rwidth() += listWidth + 6;
    }
    setFixedSize(size);
    // A window widened by the list moves left as far as it needs to stay on the screen.
    if (isVisible() && screen()) {
        const QRect room = screen()->availableGeometry();
        const int overflow = frameGeometry().right() - room.right();
        if (overflow > 0)
            move(qMax(room.left(), x() - overflow), y());
    }
}

void TFormPrincipale::showLetterList(bool visible)
{
    if (m_letterListButton->isChecked() != visible)
        m_letterListButton->setChecked(visible);
    m_letterList->setVisible(visible);
    applyWindowSize();
}

int TFormPrincipale::nextLetterWithoutNumber(int from) const
{
    const int field = m_letters->fieldIndex(kNumberField);
    for (int row = qMax(from, 0); row < m_letters->recordCount(); ++row) {
        if (m_letters->rowValue(row, field).toString().trimmed().isEmpty())
            return row;
    }
    return -1;
}

void TFormPrincipale::assignNumbers(bool on)
{
    if (m_assignNumbersButton->isChecked() != on)
        m_assignNumbersButton->setChecked(on);
    m_assigningNumbers = on;
    if (!on)
        return;
    if (!m_letters->checkBrowseMode()) {
        m_assignNumbersButton->setChecked(false);
        return;
    }
    const int first = nextLetterWithoutNumber(0);
    if (first < 0) {
        m_assignNumbersButton->setChecked(false);
        ui::Prompts::current().information(this,
                                           m_letters->recordCount() == 0
                                               ? QStringLiteral("Non ci sono raccomandate da numerare.")
                                               : QStringLiteral("Tutte le raccomandate hanno già un numero."));
        return;
    }
    m_letters->moveTo(first);
    m_pages->setCurrentIndex(0);
    ui::BoundLineEdit *box = m_letterEdits.value(kNumberField);
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    statusBar()->showMessage(QStringLiteral("Leggi con il lettore il numero della raccomandata n° %1")
                                 .arg(m_letters->value(m_letters->autoIncField()).toInt()),
                             kStatusMs);
}

void TFormPrincipale::takeScannedNumber(const QString &code)
{
    ui::BoundLineEdit *box = m_letterEdits.value(kNumberField);
    // The code is taken whole: digits the box held before the scan are not part of it.
    box->reload();
    m_letters->edit();
    m_letters->setValue(kNumberField, code);
    if (!m_letters->confirm())
        return;
    const int recordId = m_letters->value(m_letters->autoIncField()).toInt();

    // A number in the wrong form, or already on another letter: stay on this letter.
    const QString hint = NumberBoxMarks::hintOf(box);
    if (!hint.isEmpty()) {
        ui::Prompts::current().beep();
        statusBar()->showMessage(QStringLiteral("Raccomandata n° %1: %2").arg(recordId).arg(hint), kStatusMs);
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        return;
    }

    const int row = m_letters->recNo();
    const int next =
        m_assigningNumbers ? nextLetterWithoutNumber(row + 1) : (row + 1 < m_letters->recordCount() ? row + 1 : -1);
    if (next < 0) {
        if (m_assigningNumbers) {
            m_assignNumbersButton->setChecked(false);
            ui::Prompts::current().information(this, QStringLiteral("Tutte le raccomandate hanno un numero."));
        } else {
            statusBar()->showMessage(QStringLiteral("Numero %1 letto per la raccomandata n° %2, l'ultima dell'elenco")
                                         .arg(code)
                                         .arg(recordId),
                                     kStatusMs);
        }
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        return;
    }
    m_letters->moveTo(next);
    statusBar()->showMessage(QStringLiteral("Numero %1 letto per la raccomandata n° %2").arg(code).arg(recordId),
                             kStatusMs);
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

bool TFormPrincipale::numbersAllowPrint()
{
    if (!m_letters->checkBrowseMode())
        return true; // the print itself reports the value that does not read
    const QString question = letters::NumberUses::printQuestion(m_numberMarks->uses().markedLetters());
    return question.isEmpty() || ui::Prompts::current().confirm(this, question) == ui::Prompts::Answer::Yes;
}

void TFormPrincipale::printDepositList()
{
    if (!m_depositReport)
        m_depositReport = std::make_unique<printing::HeldReport>();
    const QString path = QDir(templateFolder()).filePath(printing::DepositList::templateName());
    printing::PrintPresenter::present(
        this, *m_depositReport, *m_letters,
        printing::DepositList::run(*m_depositReport, *m_letters, path, printing::PrintMode::Preview), m_printSink);
}

} // namespace velmora::app
