/*
 * Main window for typing registered letters and their receipt cards: every edit, check box and
 * date box is bound to a field of one shared letters::WorkingSet. The letter tab and the receipt
 * tab each end in a column of page set-up, print and preview; all of them meet in print(), which
 * builds a PrintRequest, runs PrintOperation and hands the result to PrintPresenter. The top strip
 * moves through the letters, makes and confirms them, and opens the template editor. Keyboard
 * shortcuts click the same buttons, the window title and record number follow the set's signals,
 * WindowStorage keeps margins, orientations and kinds between runs, and every activation rebuilds
 * the batch window.
 */
#include "app/Form_Principale.h"

#include "addressbook/AddressBook.h"
#include "addressbook/AnagraficaClienti.h"
#include "app/LetterListPanel.h"
#include "app/MarginEdit.h"
#include "app/OrientationGroup.h"
#include "app/PaperBox.h"
#include "app/WindowRefs.h"
#include "batch/Form_CreaAutomatico.h"
#include "letters/LetterFile.h"
#include "printing/CalibrationDialog.h"
#include "printing/FormOutline.h"
#include "printing/HeldReport.h"
#include "printing/PrintOperation.h"
#include "printing/PrintPresenter.h"
#include "printing/TemplateEditorLauncher.h"
#include "report/ui/PreviewWindow.h"
#include "report/ui/PrintDialogs.h"
#include "settings/RememberedFolder.h"
#include "settings/WindowStorage.h"
#include "ui/BoundCheckBox.h"
#include "ui/BoundDateEdit.h"
#include "ui/BoundLineEdit.h"
#include "ui/Prompts.h"
#include "ui/RecordNavigator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace velmora::app {

using letters::LetterKind;
using ui::BoundCheckBox;
using ui::BoundLineEdit;

namespace {

// The registered-letter form is printed in green on pale paper, the receipt card in red on pink.
const PaperInk kLetterInk{QColor(0xF6, 0xF8, 0xEC), QColor(0x1F, 0x6B, 0x3A)};
const PaperInk kReceiptInk{QColor(0xFC, 0xF0, 0xEE), QColor(0xA3, 0x22, 0x2B)};

// Every size and position in this window is written as designed at 106 dots per inch and scaled to
// the screen's logical dpi.
constexpr int kDesignDpi = 106;

// The section of the settings that holds what this window keeps, the folders of its
// file dialogs included.
const QString kSection = QStringLiteral("TFormPrincipale");

// Hints with several lines become one multi-line tooltip.
QString hintLines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// A hint followed by the keys that do the same, as the clerk reads them on the keyboard.
QString withKeys(const QString &hint, const QString &keys)
{
    // Example: ("Prossimo", "Ctrl+PagGiù") gives "Prossimo (Ctrl+PagGiù)"; an empty hint gives the
    // keys alone.
    return hint.isEmpty() ? keys : hint + QStringLiteral(" (") + keys + QLatin1Char(')');
}

} // namespace

// Example at 96 dpi: 847·96/106 ≈ 767.1 and 656·96/106 ≈ 594.1, so 767×594.
QSize TFormPrincipale::designedSize(qreal logicalDpi)
{
    return {qRound(847 * logicalDpi / kDesignDpi), qRound(656 * logicalDpi / kDesignDpi)};
}

// The window flags leave out the maximize button.
TFormPrincipale::TFormPrincipale(QWidget *parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                      | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormPrincipale"));
    setWindowTitle(QStringLiteral("Programma per la stampa delle Raccomandate"));
    // The letter set is a child of the window and is made before any widget, since every bound
    // edit, the navigator and the list panel take it in their constructors.
    m_letters = new letters::WorkingSet(this);
    // One held report serves both the template editor and printing.
    m_report = std::make_unique<printing::HeldReport>();
    printing::CalibrationDialog::useStoredProfiles();
    // The set is opened before the widgets bound to it are made.
    FormCreate();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 3, 4, 0);
    layout->setSpacing(3);
    layout->addWidget(buildTopStrip());

    m_pages = new QTabWidget(central);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setTabPosition(QTabWidget::South);
    m_pages->setDocumentMode(false);
    m_pages->addTab(buildLetterTab(), QStringLiteral("Stampa Raccomandata"));
    m_pages->addTab(buildReceiptTab(), QStringLiteral("Avviso di ricevimento"));
    m_pages->setCurrentIndex(0);
    auto *body = new QHBoxLayout;
    body->setSpacing(6);
    body->addWidget(m_pages, 1);
    // The list panel starts hidden; stretch 1 goes to the tabs, so the panel keeps its own width
    // when shown.
    m_letterList = new LetterListPanel(m_letters, kDesignDpi, central);
    m_letterList->setVisible(false);
    body->addWidget(m_letterList);
    layout->addLayout(body, 1);
    setCentralWidget(central);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Stretch 1 on the version label pushes the record count and close button to the right.
    auto *version = new QLabel(QStringLiteral("Versione 2.7.6"), status);
    version->setObjectName(QStringLiteral("StatusVersion"));
    status->addWidget(version, 1);
    m_letterCount = new QLabel(status);
    m_letterCount->setObjectName(QStringLiteral("ContaRaccomandate"));
    status->addPermanentWidget(m_letterCount);
    // The close button calls PDJGradButton1Click(), which goes through close(), so closeEvent()
    // asks its questions.
    auto *close = makeButton(QStringLiteral("PDJGradButton1"), QStringLiteral("Chiudi Programma"),
                             {QStringLiteral("Chiude il programma (Ctrl+Q)")});
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(close, &QPushButton::clicked, this, &TFormPrincipale::PDJGradButton1Click);
    status->addPermanentWidget(close);
    setStatusBar(status);

    // Built after the strip and the tabs, whose buttons the shortcuts click.
    buildKeyboardRoute();
    buildDayTools();

    // The title names the letter file in use and marks letters not saved yet.
    for (const auto signal : {&table::Table::rowsReset, &table::Table::recordChanged})
        connect(m_letters, signal, this, &TFormPrincipale::updateTitle);
    connect(m_letters, &table::Table::stateChanged, this, &TFormPrincipale::updateTitle);
    connect(m_letters, &table::Table::fieldChanged, this, &TFormPrincipale::updateTitle);
    connect(m_letters, &letters::WorkingSet::saved, this, &TFormPrincipale::updateTitle);
    connect(m_letters, &table::Table::recordChanged, this, &TFormPrincipale::updateRecordNumber);
    connect(m_letters, &table::Table::stateChanged, this, &TFormPrincipale::updateRecordNumber);
    connect(m_letters, &table::Table::rowsReset, this, &TFormPrincipale::updateRecordNumber);
    // Called once by hand: the set was opened before these connections, so its first signals were
    // missed.
    updateRecordNumber();

    // The country fields start hidden: "Stampa Grafica" is the kind at start.
    m_kindRadios[int(LetterKind::StampaGrafica)]->setChecked(true);
    setCountriesVisible(false);

    // Typing starts in the first box of the letter form.
    m_letterEdits.value(QStringLiteral("NumRaccomandata"))->setFocus();

    // A non-positive logical dpi is replaced by 96 before scaling.
    qreal dpi = logicalDpiY();
    if (dpi <= 0)
        dpi = 96;
    applyWindowSize();
    // Example at 96 dpi: 324·96/106 ≈ 293.4 and 110·96/106 ≈ 99.6, so the window opens at (293,
    // 100).
    move(qRound(324 * dpi / kDesignDpi), qRound(110 * dpi / kDesignDpi));

    // What the window keeps from one run to the next, in the order it is restored. The
    // two kinds not kept ("Raccomandata TNT", "Stampa Grafica") give "Stampa Grafica".
    auto itemIndex = [](OrientationGroup *group) {
        return settings::storedWholeNumber(group, QStringLiteral("ItemIndex"), "itemIndex");
    };
    // The storage object is a child of the window; the margin, orientation, kind and list-panel
    // values it lists are restored under kSection.
    new settings::WindowStorage(this, kSection,
                                {settings::storedValue(m_letterTopMargin), settings::storedValue(m_senderLeftMargin),
                                 settings::storedValue(m_letterLeftMargin), settings::storedValue(m_senderTopMargin),
                                 settings::storedValue(m_recipientLeftMargin),
                                 settings::storedValue(m_recipientTopMargin), itemIndex(m_senderOrientation),
                                 itemIndex(m_recipientOrientation), itemIndex(m_letterOrientation),
                                 settings::storedChecked(m_kindRadios[int(LetterKind::Internazionale)]),
                                 settings::storedChecked(m_kindRadios[int(LetterKind::Raccomanda)]),
                                 settings::storedChecked(m_kindRadios[int(LetterKind::Raccomanda1)]),
                                 settings::storedChecked(m_letterListButton)});
}

// The global pointer is cleared only when it names this window, so it never points at a destroyed
// window.
TFormPrincipale::~TFormPrincipale()
{
    if (FormPrincipale == this)
        FormPrincipale = nullptr;
}

// --- building ---------------------------------------------------------------

QPushButton *TFormPrincipale::makeButton(const QString &name, const QString &caption, const QStringList &hint)
{
    // The button has no parent until a layout takes it. It is kept by object name in m_buttons,
    // which is how the Ctrl+S and Ctrl+O shortcuts find Salva and Carica.
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    if (!hint.isEmpty())
        b->setToolTip(hintLines(hint));
    m_buttons.insert(name, b);
    return b;
}

QWidget *TFormPrincipale::buildTopStrip()
{
    auto *strip = new QFrame;
    strip->setObjectName(QStringLiteral("TopStrip"));
    strip->setFrameShape(QFrame::StyledPanel);
    auto *h = new QHBoxLayout(strip);
    h->setContentsMargins(4, 2, 4, 2);
    h->setSpacing(6);

    // The navigator's hints go in the order of its buttons: first, prior, next, last, delete, then
    // "Annulla Modifiche" with no key.
    m_navigator = new ui::RecordNavigator(m_letters, strip);
    m_navigator->setObjectName(QStringLiteral("cxDBNavigator1"));
    m_navigator->setHints({withKeys(QStringLiteral("Inizio archivio"), QStringLiteral("Ctrl+Home")),
                           withKeys(QStringLiteral("Precedente"), QStringLiteral("Ctrl+PagSu")),
                           withKeys(QStringLiteral("Prossimo"), QStringLiteral("Ctrl+PagGiù")),
                           withKeys(QStringLiteral("Fine Archivo"), QStringLiteral("Ctrl+Fine")),
                           withKeys(QStringLiteral("Cancella Raccomandata selezionato"), QStringLiteral("Ctrl+Canc")),
                           QStringLiteral("Annulla Modifiche")});
    h->addWidget(m_navigator);

    // Flat tool buttons that take no focus, so clicking one leaves the keyboard focus in the edit
    // being typed in.
    auto tool = [strip](const QString &name, const QString &caption, const QString &hint, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(strip);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        b->setIcon(strip->style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_newLetterButton =
        tool(QStringLiteral("tefxSpeedButton4"), QStringLiteral("Nuova"),
             withKeys(QStringLiteral("Crea una nuova raccomandata"), QStringLiteral("Ctrl+N")), QStyle::SP_FileIcon);
    m_confirmButton =
        tool(QStringLiteral("tefxSpeedButton3"), QStringLiteral("Conferma"),
             withKeys(QStringLiteral("Salva le modifiche alla raccomandata"), QStringLiteral("Ctrl+Invio")),
             QStyle::SP_DialogApplyButton);
    connect(m_newLetterButton, &QToolButton::clicked, this, &TFormPrincipale::tefxSpeedButton4Click);
    connect(m_confirmButton, &QToolButton::clicked, this, &TFormPrincipale::tefxSpeedButton3Click);
    h->addWidget(m_newLetterButton);
    h->addWidget(m_confirmButton);
    h->addSpacing(12);

    auto *caption = new QLabel(QStringLiteral("Raccomanda n°"), strip);
    h->addWidget(caption);
    m_recordNumber = new QLabel(strip);
    m_recordNumber->setObjectName(QStringLiteral("RecIdDisplay"));
    m_recordNumber->setAlignment(Qt::AlignCenter);
    m_recordNumber->setFrameShape(QFrame::StyledPanel);
    m_recordNumber->setFrameShadow(QFrame::Sunken);
    QFont bold = m_recordNumber->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_recordNumber->setFont(bold);
    // Wide enough for six digits in the bold, enlarged font plus 8 pixels.
    m_recordNumber->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("000000")) + 8);
    m_recordNumber->setAutoFillBackground(true);
    QPalette pal = m_recordNumber->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_recordNumber->setPalette(pal);
    h->addWidget(m_recordNumber);
    h->addStretch(1);

    m_templatesButton = new QToolButton(strip);
    m_templatesButton->setObjectName(QStringLiteral("cxButton2"));
    m_templatesButton->setText(QStringLiteral("Modifica Stampe"));
    m_templatesButton->setToolTip(hintLines(
        {QStringLiteral("Puoi azzerare tutte le Raccomandate create."), QStringLiteral("Puoi modiificare le stampe")}));
    // InstantPopup: a click opens the menu at once; the button has no action of its own.
    m_templatesButton->setPopupMode(QToolButton::InstantPopup);
    m_templatesButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_templatesButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_templatesMenu = new QMenu(m_templatesButton);
    m_templatesMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // Each entry gives a menu caption, the action's object name and the handler that opens the
    // template editor for one printed form.
    const struct {
        const char *caption;
        const char *name;
        void (TFormPrincipale::*handler)();
    } editItems[] = {
        {"Modifica la stampa Raccomandata", "Modificalecoordinatedistampa1",
         &TFormPrincipale::Modificalecoordinatedistampa1Click},
        {"Modifica la stampa avviso ricevimento parte mittente", "Modificalastampaavvisoricevimentopartemittente1",
         &TFormPrincipale::Modificalastampaavvisoricevimentopartemittente1Click},
        {"Modifica la stampa avviso ricevimento parte destinatario",
         "Modificalastampaavvisoricevimentopartedestinatario1",
         &TFormPrincipale::Modificalastampaavvisoricevimentopartedestinatario1Click},
        {"Modifica la stampa avviso ricevimento internazionale", "Modificalastampaavvisoricevimentointernazionale1",
         &TFormPrincipale::Modificalastampaavvisoricevimentointernazionale1Click},
        {"Modifica la stampa  raccomandata TNT", "ModificalastamparaccomandataTNT1",
         &TFormPrincipale::ModificalastamparaccomandataTNT1Click},
    };
    for (const auto &item : editItems) {
        QAction *action = m_templatesMenu->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        connect(action, &QAction::triggered, this, item.handler);
    }
    m_templatesMenu->addSeparator();
    // Clearing all letters sits in the same menu after a separator; its handler asks before
    // clearing.
    m_clearAllLetters = m_templatesMenu->addAction(QStringLiteral("Azzera tutte le raccomandate create"));
    m_clearAllLetters->setObjectName(QStringLiteral("ApriCartellaconelencoModellicreati1"));
    connect(m_clearAllLetters, &QAction::triggered, this, &TFormPrincipale::ApriCartellaconelencoModellicreati1Click);
    m_templatesButton->setMenu(m_templatesMenu);
    h->addWidget(m_templatesButton);
    return strip;
}

BoundLineEdit *TFormPrincipale::edit(QHash<QString, BoundLineEdit *> &into, const QString &field, bool capitals,
                                     int typingLimit)
{
    // The edit is bound to the shared set's field and gets no parent until a layout takes it.
    auto *e = new BoundLineEdit(m_letters, field);
    // The same field can be edited on both tabs; the receipt tab's edit gets the suffix "_Avviso",
    // so the two edits have different object names.
    e->setObjectName(&into == &m_letterEdits ? field : field + QStringLiteral("_Avviso"));
    e->setUppercase(capitals);
    // A limit of zero or less leaves typing unlimited.
    if (typingLimit > 0)
        e->setTypingLimit(typingLimit);
    into.insert(field, e);
    return e;
}

BoundCheckBox *TFormPrincipale::check(QHash<QString, BoundCheckBox *> &into, const QString &field, const QString &text,
                                      const PaperInk &ink)
{
    // Check boxes are drawn in bold in the form's ink colour, like the form's printed captions.
    auto *c = new BoundCheckBox(m_letters, field, text);
    c->setObjectName(&into == &m_letterChecks ? field : field + QStringLiteral("_Avviso"));
    QPalette pal = c->palette();
    pal.setColor(QPalette::WindowText, ink.ink);
    c->setPalette(pal);
    QFont f = c->font();
    f.setBold(true);
    c->setFont(f);
    into.insert(field, c);
    return c;
}

// A column is orientation, a margins frame with two edits, a note, print and preview side by side,
// then an optional extra widget, with stretch below so it stays at the top.
QWidget *TFormPrincipale::buildSetupColumn(OrientationGroup *group, MarginEdit *upper, MarginEdit *lower,
                                           QPushButton *print, QPushButton *preview, QWidget *extra)
{
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(group);

    auto *margins = new QFrame(column);
    margins->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(margins);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);
    grid->addWidget(new QLabel(QStringLiteral("Margine destro mm"), margins), 0, 0);
    grid->addWidget(upper, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Margine superiore mm"), margins), 1, 0);
    grid->addWidget(lower, 1, 1);
    // The lower edit stands out in bold teal.
    QFont bold = lower->font();
    bold.setBold(true);
    lower->setFont(bold);
    QPalette pal = lower->palette();
    pal.setColor(QPalette::Text, QColor(0x00, 0x80, 0x80));
    lower->setPalette(pal);
    // The width fits "-200,0" in the bold font plus 34 pixels, and both edits get it, so the plain
    // one lines up with the bold one.
    upper->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("-200,0")) + 34);
    lower->setMinimumWidth(upper->minimumWidth());
    v->addWidget(margins);

    auto *note = new QLabel(QStringLiteral("I Valori possono essere anche negativi"), column);
    QFont small = note->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    small.setItalic(true);
    note->setFont(small);
    v->addWidget(note);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    print->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    preview->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    buttons->addWidget(print);
    buttons->addWidget(preview);
    v->addLayout(buttons);
    // Only the letter tab passes an extra widget; the receipt tab passes null.
    if (extra)
        v->addWidget(extra);
    v->addStretch(1);
    return column;
}

QWidget *TFormPrincipale::buildLetterTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabRaccomandata"));
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(6, 5, 6, 5);
    outer->setSpacing(5);

    // The letter kind, after the caption "Stampa".
    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(10);
    auto *stampa = new QLabel(QStringLiteral("Stampa"), page);
    QFont bold = stampa->font();
    bold.setBold(true);
    stampa->setFont(bold);
    kinds->addWidget(stampa);
    const struct {
        LetterKind kind;
        const char *name;
        const char *caption;
    } radios[] = {{LetterKind::Raccomanda, "RadioRaccomanda", "Raccomanda"},
                  {LetterKind::Raccomanda1, "RadioRaccomanda1", "Raccomanda 1"},
                  {LetterKind::Internazionale, "RadioInternazionale", "Racc.Internazionale"},
                  {LetterKind::TNT, "RadioTNT", "Raccomandata TNT"},
                  {LetterKind::StampaGrafica, "StampaGrafica", "Stampa Grafica"}};
    for (const auto &r : radios) {
        auto *b = new QRadioButton(QString::fromUtf8(r.caption), page);
        b->setObjectName(QLatin1String(r.name));
        kinds->addWidget(b);
        // Radios are stored by the kind's value, which is how letterKind() and radio() find them
        // again.
        m_kindRadios[int(r.kind)] = b;
    }
    kinds->addStretch(1);
    outer->addLayout(kinds);
    // Only the international kind shows the country fields; the other four share a handler that
    // hides them.
    connect(m_kindRadios[int(LetterKind::Raccomanda)], &QRadioButton::clicked, this,
            &TFormPrincipale::RadioRaccomandaClick);
    connect(m_kindRadios[int(LetterKind::Raccomanda1)], &QRadioButton::clicked, this,
            &TFormPrincipale::RadioRaccomanda1Click);
    connect(m_kindRadios[int(LetterKind::Internazionale)], &QRadioButton::clicked, this,
            &TFormPrincipale::RadioInternazionaleClick);
    connect(m_kindRadios[int(LetterKind::TNT)], &QRadioButton::clicked, this, &TFormPrincipale::RadioRaccomandaClick);
    connect(m_kindRadios[int(LetterKind::StampaGrafica)], &QRadioButton::clicked, this,
            &TFormPrincipale::RadioRaccomandaClick);

    auto *body = new QHBoxLayout;
    body->setSpacing(8);
    outer->addLayout(body, 1);

    // The registered-letter form.
    const PaperInk &ink = kLetterInk;
    auto *sheet = new PaperSheet(ink, QStringLiteral("Raccomandata - modulo di accettazione"), page);
    sheet->setObjectName(QStringLiteral("ModuloRaccomandata"));
    auto *form = new QVBoxLayout(sheet);
    form->setSpacing(5);

    auto *numberRow = new QHBoxLayout;
    numberRow->addStretch(1);
    auto *numberCaption = new PaperLabel(ink, QStringLiteral("RACCOMANDATA N°"), sheet);
    numberRow->addWidget(numberCaption);
    auto *num = edit(m_letterEdits, QStringLiteral("NumRaccomandata"), false);
    // Sixteen digit widths plus 10 pixels.
    num->setFixedWidth(QFontMetrics(num->font()).horizontalAdvance(QLatin1Char('0')) * 16 + 10);
    numberRow->addWidget(num);
    form->addLayout(numberRow);

    // Builds one address box. Its field names are prefix plus suffix (for example "Des_Cap"). Name
    // fields are limited to 60 characters; postcode, town, province and country are in capitals,
    // and the house number only when numberCapitals is set.
    auto addressBox = [&](const QString &caption, const QString &prefix, const QString &nameField,
                          bool numberCapitals) {
        auto *box = new PaperBox(ink, caption, sheet);
        auto *g = new QGridLayout(box);
        g->setHorizontalSpacing(5);
        g->setVerticalSpacing(4);
        g->addWidget(new PaperLabel(ink, QStringLiteral("Nome e cognome"), box), 0, 0);
        g->addWidget(edit(m_letterEdits, nameField, false, 60), 0, 1, 1, 5);
        g->addWidget(new PaperLabel(ink, QStringLiteral("Via / Piazza"), box), 1, 0);
        g->addWidget(edit(m_letterEdits, prefix + QStringLiteral("_Indirizzo"), false), 1, 1, 1, 3);
        g->addWidget(new PaperLabel(ink, QStringLiteral("N°"), box), 1, 4);
        auto *number = edit(m_letterEdits, prefix + QStringLiteral("_Numero"), numberCapitals);
        g->addWidget(number, 1, 5);
        g->addWidget(new PaperLabel(ink, QStringLiteral("CAP"), box), 2, 0);
        auto *cap = edit(m_letterEdits, prefix + QStringLiteral("_Cap"), true);
        g->addWidget(cap, 2, 1);
        g->addWidget(new PaperLabel(ink, QStringLiteral("Comune"), box), 2, 2);
        g->addWidget(edit(m_letterEdits, prefix + QStringLiteral("_Comune"), true), 2, 3);
        g->addWidget(new PaperLabel(ink, QStringLiteral("Prov."), box), 2, 4);
        auto *prov = edit(m_letterEdits, prefix + QStringLiteral("_Provincia"), true);
        g->addWidget(prov, 2, 5);
        auto *countryLabel = new PaperLabel(ink, QStringLiteral("Nazione"), box);
        countryLabel->setObjectName(QStringLiteral("Label_") + prefix + QStringLiteral("_Nazione"));
        g->addWidget(countryLabel, 3, 0);
        auto *country = edit(m_letterEdits, prefix + QStringLiteral("_Nazione"), true);
        g->addWidget(country, 3, 1, 1, 3);
        // The country label and edit of each box are collected, so setCountriesVisible() shows or
        // hides both boxes' country rows together.
        m_countryWidgets.insert(countryLabel->objectName(), countryLabel);
        m_countryWidgets.insert(prefix + QStringLiteral("_Nazione"), country);
        // Widths in digits of the edit's font plus 10 pixels: six for the postcode, seven for the
        // number, three for the province.
        const int digit = QFontMetrics(cap->font()).horizontalAdvance(QLatin1Char('0'));
        cap->setFixedWidth(digit * 6 + 10);
        number->setFixedWidth(digit * 7 + 10);
        prov->setFixedWidth(digit * 3 + 10);
        g->setColumnStretch(3, 1);
        return box;
    };
    // Recipient first, then sender; only the sender's house number is in capitals.
    form->addWidget(
        addressBox(QStringLiteral("Destinatario"), QStringLiteral("Des"), QStringLiteral("Destinatario"), false));
    form->addWidget(addressBox(QStringLiteral("Mittente"), QStringLiteral("Mit"), QStringLiteral("Mittente"), true));

    auto *options = new PaperBox(ink, QStringLiteral("Servizi accessori"), sheet);
    auto *og = new QGridLayout(options);
    og->setHorizontalSpacing(12);
    og->setVerticalSpacing(4);
    og->addWidget(check(m_letterChecks, QStringLiteral("ViaAerea"), QStringLiteral("Via Aerea"), ink), 0, 0);
    og->addWidget(check(m_letterChecks, QStringLiteral("AR"), QStringLiteral("A.R."), ink), 0, 1);
    og->addWidget(check(m_letterChecks, QStringLiteral("Assegno"), QStringLiteral("Assegno"), ink), 0, 2);
    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(5);
    amountRow->addWidget(new PaperLabel(ink, QStringLiteral("Importo Assegno €"), options));
    auto *amount = edit(m_letterEdits, QStringLiteral("AssegnoEuro"), false);
    amount->setAlignment(Qt::AlignRight);
    // Fits the largest amount shown with thousands separators and the euro sign.
    amount->setFixedWidth(QFontMetrics(amount->font()).horizontalAdvance(QStringLiteral("000.000.000,00 €")) + 10);
    amountRow->addWidget(amount);
    amountRow->addStretch(1);
    og->addLayout(amountRow, 1, 2, 1, 3);
    og->setColumnStretch(4, 1);
    form->addWidget(options);
    form->addStretch(1);
    body->addWidget(sheet, 1);

    // Page set-up, print buttons, files and the other windows.
    m_letterOrientation = new OrientationGroup(0);
    m_letterOrientation->setObjectName(QStringLiteral("TeRadioRaccomandata"));
    m_letterLeftMargin = new MarginEdit(1.0);
    m_letterLeftMargin->setObjectName(QStringLiteral("MarLeft"));
    m_letterTopMargin = new MarginEdit(1.0);
    m_letterTopMargin->setObjectName(QStringLiteral("MarTop"));
    auto *print =
        makeButton(QStringLiteral("TeButton3"), QStringLiteral("Stampa"),
                   {withKeys(QStringLiteral("Stampa le raccomandate create"), QStringLiteral("Ctrl+Maiusc+P"))});
    auto *preview =
        makeButton(QStringLiteral("TeButton4"), QStringLiteral("Anteprima"),
                   {withKeys(QStringLiteral("Visualizza le raccomandate a video"), QStringLiteral("Ctrl+P"))});
    connect(print, &QPushButton::clicked, this, &TFormPrincipale::TeButton3Click);
    connect(preview, &QPushButton::clicked, this, &TFormPrincipale::TeButton4Click);

    // The extra widget under the letter tab's set-up column: calibration, the profile line, files,
    // the other windows and the day buttons.
    auto *more = new QWidget;
    auto *mv = new QVBoxLayout(more);
    mv->setContentsMargins(0, 6, 0, 0);
    mv->setSpacing(4);
    auto *files = new QHBoxLayout;
    auto *salva = makeButton(QStringLiteral("TeButton9"), QStringLiteral("Salva"),
                             {withKeys(QStringLiteral("Salva raccomandate memorizzate"), QStringLiteral("Ctrl+S"))});
    auto *carica =
        makeButton(QStringLiteral("TeButton10"), QStringLiteral("Carica"),
                   {withKeys(QStringLiteral("Carica le raccomandate salvate il un file"), QStringLiteral("Ctrl+O"))});
    salva->setIcon(style()->standardIcon(QStyle::SP_DriveFDIcon));
    carica->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    connect(salva, &QPushButton::clicked, this, &TFormPrincipale::TeButton9Click);
    connect(carica, &QPushButton::clicked, this, &TFormPrincipale::TeButton10Click);
    files->addWidget(salva);
    files->addWidget(carica);
    // Fitting the printer to the forms, next to the page set-up.
    auto *fitting = new QHBoxLayout;
    m_calibrateButton = new QPushButton(QStringLiteral("Calibra stampante…"));
    m_calibrateButton->setObjectName(QStringLiteral("CalibraStampante"));
    m_calibrateButton->setToolTip(hintLines({QStringLiteral("Stampa il foglio di calibrazione e salva"),
                                             QStringLiteral("le correzioni di questa stampante.")}));
    m_trialButton = new QPushButton(QStringLiteral("Prova su modulo"));
    m_trialButton->setObjectName(QStringLiteral("ProvaSuModulo"));
    m_trialButton->setToolTip(hintLines({QStringLiteral("Stampa in grigio chiaro i riquadri del modello"),
                                         QStringLiteral("e il testo della prima raccomandata, per"),
                                         QStringLiteral("controllare la posizione su un modulo vero.")}));
    connect(m_calibrateButton, &QPushButton::clicked, this, &TFormPrincipale::calibratePrinter);
    connect(m_trialButton, &QPushButton::clicked, this, &TFormPrincipale::printTrialOnForm);
    fitting->addWidget(m_calibrateButton);
    fitting->addWidget(m_trialButton);
    mv->addLayout(fitting);
    m_profileLine = new QLabel;
    m_profileLine->setObjectName(QStringLiteral("ProfiloInUso"));
    m_profileLine->setWordWrap(true);
    mv->addWidget(m_profileLine);
    // Called right after m_profileLine exists, so the line is filled before the window is shown.
    showProfileInUse();
    mv->addLayout(files);
    auto *anagrafica =
        makeButton(QStringLiteral("TeButton2"), QStringLiteral("Anagrafica Mittenti/Destinatari"),
                   {QStringLiteral("Inserisci tutte le anagrafiche dei"),
                    QStringLiteral("mittenti e destinatari da utilizzare"), QStringLiteral("per le raccomandate.")});
    auto *importa = makeButton(QStringLiteral("TeButton1"), QStringLiteral("Importa Esecutori/Mittenti"),
                               {QStringLiteral("Puoi creare automaticamente molte"),
                                QStringLiteral("raccomandate e i relativi avvisi di ricevimento"),
                                QStringLiteral("in un solo passaggio.")});
    anagrafica->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    importa->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    connect(anagrafica, &QPushButton::clicked, this, &TFormPrincipale::TeButton2Click);
    connect(importa, &QPushButton::clicked, this, &TFormPrincipale::TeButton1Click);
    mv->addWidget(anagrafica);
    mv->addWidget(importa);
    mv->addWidget(buildDayButtons());
    body->addWidget(buildSetupColumn(m_letterOrientation, m_letterLeftMargin, m_letterTopMargin, print, preview, more));

    // Tab order of the letter tab.
    const QStringList order = {
        QStringLiteral("NumRaccomandata"), QStringLiteral("Destinatario"),  QStringLiteral("Des_Indirizzo"),
        QStringLiteral("Des_Numero"),      QStringLiteral("Des_Cap"),       QStringLiteral("Des_Comune"),
        QStringLiteral("Des_Provincia"),   QStringLiteral("Des_Nazione"),   QStringLiteral("Mittente"),
        QStringLiteral("Mit_Indirizzo"),   QStringLiteral("Mit_Numero"),    QStringLiteral("Mit_Cap"),
        QStringLiteral("Mit_Comune"),      QStringLiteral("Mit_Provincia"), QStringLiteral("Mit_Nazione")};
    QWidget *previous = nullptr;
    // Chains the letter edits in reading order, recipient box before sender box.
    for (const QString &f : order) {
        QWidget *w = m_letterEdits.value(f);
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    // Then the three service check boxes, and the amount edit last.
    for (const QString &f : {QStringLiteral("ViaAerea"), QStringLiteral("AR"), QStringLiteral("Assegno")}) {
        setTabOrder(previous, m_letterChecks.value(f));
        previous = m_letterChecks.value(f);
    }
    setTabOrder(previous, amount);
    return page;
}

QWidget *TFormPrincipale::buildReceiptTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabAvviso"));
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(6, 5, 6, 5);
    outer->setSpacing(5);
    const PaperInk &ink = kReceiptInk;

    // Upper half: the card that returns to the sender.
    auto *upper = new QHBoxLayout;
    upper->setSpacing(8);
    auto *senderSheet = new PaperSheet(ink, QStringLiteral("Avviso di ricevimento - da restituire a:"), page);
    senderSheet->setObjectName(QStringLiteral("AvvisoMittente"));
    auto *sg = new QGridLayout(senderSheet);
    sg->setHorizontalSpacing(5);
    sg->setVerticalSpacing(4);
    sg->addWidget(new PaperLabel(ink, QStringLiteral("Gentile Sig."), senderSheet), 0, 0);
    sg->addWidget(edit(m_receiptEdits, QStringLiteral("GentileSig"), false), 0, 1, 1, 5);
    sg->addWidget(new PaperLabel(ink, QStringLiteral("Mittente"), senderSheet), 1, 0);
    sg->addWidget(edit(m_receiptEdits, QStringLiteral("Mittente"), false, 60), 1, 1, 1, 5);
    sg->addWidget(new PaperLabel(ink, QStringLiteral("Via / Piazza"), senderSheet), 2, 0);
    sg->addWidget(edit(m_receiptEdits, QStringLiteral("Mit_Indirizzo"), false), 2, 1, 1, 3);
    sg->addWidget(new PaperLabel(ink, QStringLiteral("N°"), senderSheet), 2, 4);
    auto *mitNumero = edit(m_receiptEdits, QStringLiteral("Mit_Numero"), true);
    sg->addWidget(mitNumero, 2, 5);
    sg->addWidget(new PaperLabel(ink, QStringLiteral("CAP"), senderSheet), 3, 0);
    auto *mitCap = edit(m_receiptEdits, QStringLiteral("Mit_Cap"), true);
    sg->addWidget(mitCap, 3, 1);
    sg->addWidget(new PaperLabel(ink, QStringLiteral("Comune"), senderSheet), 3, 2);
    sg->addWidget(edit(m_receiptEdits, QStringLiteral("Mit_Comune"), true), 3, 3);
    sg->addWidget(new PaperLabel(ink, QStringLiteral("Prov."), senderSheet), 3, 4);
    auto *mitProv = edit(m_receiptEdits, QStringLiteral("Mit_Provincia"), true);
    sg->addWidget(mitProv, 3, 5);
    sg->setColumnStretch(3, 1);
    sg->setRowStretch(4, 1);
    upper->addWidget(senderSheet, 1);

    // Each half of the card has its own orientation and margins, restored by WindowStorage
    // separately.
    m_senderOrientation = new OrientationGroup(1);
    m_senderOrientation->setObjectName(QStringLiteral("TeRadioSistematoMittente"));
    m_senderTopMargin = new MarginEdit(50.0);
    m_senderTopMargin->setObjectName(QStringLiteral("MarTopMittente"));
    m_senderLeftMargin = new MarginEdit(1.0);
    m_senderLeftMargin->setObjectName(QStringLiteral("MarLeftMittente"));
    auto *print5 = makeButton(
        QStringLiteral("TeButton5"), QStringLiteral("Stampa"),
        {withKeys(QStringLiteral("Stampa gli avvisi di ricevimento la mittente"), QStringLiteral("Ctrl+Maiusc+P"))});
    auto *preview6 = makeButton(QStringLiteral("TeButton6"), QStringLiteral("Anteprima"),
                                {withKeys(QStringLiteral("Anteprima"), QStringLiteral("Ctrl+P"))});
    connect(print5, &QPushButton::clicked, this, &TFormPrincipale::TeButton5Click);
    connect(preview6, &QPushButton::clicked, this, &TFormPrincipale::TeButton6Click);
    // Here the top margin edit is passed first, so it is the plain edit and the left margin the
    // bold one.
    upper->addWidget(
        buildSetupColumn(m_senderOrientation, m_senderTopMargin, m_senderLeftMargin, print5, preview6, nullptr));
    // Stretch 4 for the upper half against 5 for the lower.
    outer->addLayout(upper, 4);

    // The line between the two halves of the card.
    auto *line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(2);
    QPalette lp = line->palette();
    lp.setColor(QPalette::WindowText, ink.ink);
    line->setPalette(lp);
    outer->addWidget(line);

    // Lower half: the recipient's side of the card.
    auto *lower = new QHBoxLayout;
    lower->setSpacing(8);
    auto *recipientSheet = new PaperSheet(ink, QStringLiteral("Avviso di ricevimento - destinatario"), page);
    recipientSheet->setObjectName(QStringLiteral("AvvisoDestinatario"));
    auto *rg = new QGridLayout(recipientSheet);
    rg->setHorizontalSpacing(5);
    rg->setVerticalSpacing(4);
    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(14);
    kinds->addWidget(check(m_receiptChecks, QStringLiteral("Raccomandata"), QStringLiteral("Raccomandata"), ink));
    kinds->addWidget(check(m_receiptChecks, QStringLiteral("Pacco"), QStringLiteral("Pacco"), ink));
    kinds->addWidget(check(m_receiptChecks, QStringLiteral("Assicurata"), QStringLiteral("Assicurata"), ink));
    kinds->addStretch(1);
    rg->addLayout(kinds, 0, 0, 1, 6);
    rg->addWidget(new PaperLabel(ink, QStringLiteral("Destinatario"), recipientSheet), 1, 0);
    rg->addWidget(edit(m_receiptEdits, QStringLiteral("Destinatario"), false, 60), 1, 1, 1, 5);
    rg->addWidget(new PaperLabel(ink, QStringLiteral("Via / Piazza"), recipientSheet), 2, 0);
    rg->addWidget(edit(m_receiptEdits, QStringLiteral("Des_Indirizzo"), false), 2, 1, 1, 3);
    rg->addWidget(new PaperLabel(ink, QStringLiteral("N°"), recipientSheet), 2, 4);
    auto *desNumero = edit(m_receiptEdits, QStringLiteral("Des_Numero"), true);
    rg->addWidget(desNumero, 2, 5);
    rg->addWidget(new PaperLabel(ink, QStringLiteral("CAP"), recipientSheet), 3, 0);
    auto *desCap = edit(m_receiptEdits, QStringLiteral("Des_Cap"), true);
    rg->addWidget(desCap, 3, 1);
    rg->addWidget(new PaperLabel(ink, QStringLiteral("Comune"), recipientSheet), 3, 2);
    rg->addWidget(edit(m_receiptEdits, QStringLiteral("Des_Comune"), true), 3, 3);
    rg->addWidget(new PaperLabel(ink, QStringLiteral("Prov."), recipientSheet), 3, 4);
    auto *desProv = edit(m_receiptEdits, QStringLiteral("Des_Provincia"), true);
    rg->addWidget(desProv, 3, 5);

    auto *details = new QHBoxLayout;
    details->setSpacing(5);
    details->addWidget(new PaperLabel(ink, QStringLiteral("Importo Assicurata €"), recipientSheet));
    auto *insured = edit(m_receiptEdits, QStringLiteral("AssicurataEuro"), false);
    insured->setAlignment(Qt::AlignRight);
    details->addWidget(insured, 1);
    details->addWidget(new PaperLabel(ink, QStringLiteral("N° Raccomandata"), recipientSheet));
    details->addWidget(edit(m_receiptEdits, QStringLiteral("NumRaccomandata"), false), 1);
    rg->addLayout(details, 4, 0, 1, 6);

    auto *posting = new QHBoxLayout;
    posting->setSpacing(5);
    posting->addWidget(new PaperLabel(ink, QStringLiteral("Data spedizione"), recipientSheet));
    // The shipping date is bound to the set's DataSpedizione field.
    m_shippingDate = new ui::BoundDateEdit(m_letters, QStringLiteral("DataSpedizione"), recipientSheet);
    m_shippingDate->setObjectName(QStringLiteral("DataSpedizione"));
    m_shippingDate->setMinimumWidth(QFontMetrics(m_shippingDate->font()).horizontalAdvance(QStringLiteral("00/00/0000"))
                                    + 44);
    posting->addWidget(m_shippingDate);
    posting->addWidget(new PaperLabel(ink, QStringLiteral("Ufficio postale"), recipientSheet));
    posting->addWidget(edit(m_receiptEdits, QStringLiteral("UfficioPostale"), false), 1);
    rg->addLayout(posting, 5, 0, 1, 6);
    rg->setColumnStretch(3, 1);
    rg->setRowStretch(6, 1);
    lower->addWidget(recipientSheet, 1);
    // Kept so printFromKeyboard() can tell whether the focus is in the lower half.
    m_recipientHalf = recipientSheet;

    // Same widths as the letter tab's boxes: six, seven and three digits plus 10 pixels.
    const int digit = QFontMetrics(desCap->font()).horizontalAdvance(QLatin1Char('0'));
    for (QLineEdit *e : {static_cast<QLineEdit *>(mitCap), static_cast<QLineEdit *>(desCap)})
        e->setFixedWidth(digit * 6 + 10);
    for (QLineEdit *e : {static_cast<QLineEdit *>(mitNumero), static_cast<QLineEdit *>(desNumero)})
        e->setFixedWidth(digit * 7 + 10);
    for (QLineEdit *e : {static_cast<QLineEdit *>(mitProv), static_cast<QLineEdit *>(desProv)})
        e->setFixedWidth(digit * 3 + 10);

    m_recipientOrientation = new OrientationGroup(1);
    m_recipientOrientation->setObjectName(QStringLiteral("TeRadioSistematoDestina"));
    m_recipientTopMargin = new MarginEdit(50.0);
    m_recipientTopMargin->setObjectName(QStringLiteral("MarTopDestina"));
    m_recipientLeftMargin = new MarginEdit(1.0);
    m_recipientLeftMargin->setObjectName(QStringLiteral("MarLeftDestina"));
    auto *print7 = makeButton(QStringLiteral("TeButton7"), QStringLiteral("Stampa"),
                              {withKeys(QStringLiteral("Stampa gli avvisi di ricevimento la destinatario"),
                                        QStringLiteral("Ctrl+Maiusc+P"))});
    auto *preview8 = makeButton(QStringLiteral("TeButton8"), QStringLiteral("Anteprima"),
                                {withKeys(QString(), QStringLiteral("Ctrl+P"))});
    connect(print7, &QPushButton::clicked, this, &TFormPrincipale::TeButton7Click);
    connect(preview8, &QPushButton::clicked, this, &TFormPrincipale::TeButton8Click);
    m_recipientSetup = buildSetupColumn(m_recipientOrientation, m_recipientTopMargin, m_recipientLeftMargin, print7,
                                        preview8, nullptr);
    // Also kept for printFromKeyboard(): focus in these set-up fields counts as the lower half.
    lower->addWidget(m_recipientSetup);
    outer->addLayout(lower, 5);

    // Tab order of the receipt tab.
    QList<QWidget *> order;
    for (const QString &f : {QStringLiteral("GentileSig"), QStringLiteral("Mittente"), QStringLiteral("Mit_Indirizzo"),
                             QStringLiteral("Mit_Cap"), QStringLiteral("Mit_Comune"), QStringLiteral("Mit_Provincia"),
                             QStringLiteral("Mit_Numero")})
        order << m_receiptEdits.value(f);
    for (const QString &f : {QStringLiteral("Raccomandata"), QStringLiteral("Pacco"), QStringLiteral("Assicurata")})
        order << m_receiptChecks.value(f);
    for (const QString &f :
         {QStringLiteral("Destinatario"), QStringLiteral("Des_Indirizzo"), QStringLiteral("Des_Numero"),
          QStringLiteral("Des_Cap"), QStringLiteral("Des_Comune"), QStringLiteral("Des_Provincia"),
          QStringLiteral("AssicurataEuro"), QStringLiteral("NumRaccomandata")})
        order << m_receiptEdits.value(f);
    order << m_shippingDate << m_receiptEdits.value(QStringLiteral("UfficioPostale"));
    // Each widget is chained to the one before it.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    return page;
}

// The whole job can be done from the keyboard; every key is also shown in its button's hint.
void TFormPrincipale::buildKeyboardRoute()
{
    // WindowShortcut makes the keys work wherever the focus is inside this window.
    auto bind = [this](const QKeySequence &keys, auto slot) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { m_newLetterButton->click(); });
    // The desktop's key to quit: as "Chiudi Programma", with its questions.
    bind(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { PDJGradButton1Click(); });
    // Both the main Return key and the keypad's Enter confirm.
    bind(QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { m_confirmButton->click(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Enter), [this] { m_confirmButton->click(); });
    // Ctrl plus each key clicks the matching navigator button, so the key does exactly what the
    // button does.
    const QList<QPair<int, ui::RecordNavigator::Button>> moves = {{Qt::Key_Home, ui::RecordNavigator::First},
                                                                  {Qt::Key_PageUp, ui::RecordNavigator::Prior},
                                                                  {Qt::Key_PageDown, ui::RecordNavigator::Next},
                                                                  {Qt::Key_End, ui::RecordNavigator::Last},
                                                                  {Qt::Key_Delete, ui::RecordNavigator::Delete}};
    for (const auto &[key, which] : moves) {
        // A structured binding cannot be captured by a lambda in C++17, so the value is copied
        // into a plain local first.
        const ui::RecordNavigator::Button b = which;
        bind(QKeySequence(Qt::CTRL | key), [this, b] { m_navigator->button(b)->click(); });
    }
    // Salva and Carica are found by object name each time the key is pressed.
    bind(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { m_buttons.value(QStringLiteral("TeButton9"))->click(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { m_buttons.value(QStringLiteral("TeButton10"))->click(); });
    // Ctrl+P previews and Ctrl+Shift+P prints; which document depends on the tab and the focus.
    bind(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { printFromKeyboard(printing::PrintMode::Preview); });
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [this] { printFromKeyboard(printing::PrintMode::Print); });
}

// Ctrl+P on the letter tab shows the letter forms; on the receipt tab it shows the half
// of the card the clerk is typing on (the sender's half unless the focus is in the lower one).
void TFormPrincipale::printFromKeyboard(printing::PrintMode mode)
{
    if (m_pages->currentIndex() == 0) {
        StampaModuloRaccomandata(mode);
        return;
    }
    QWidget *focus = QApplication::focusWidget();
    // With no focus widget, the sender's half is printed.
    const bool lowerHalf = focus && (m_recipientHalf->isAncestorOf(focus) || m_recipientSetup->isAncestorOf(focus));
    if (lowerHalf)
        StampaAvvisoDestinatario(mode);
    else
        StampaAvvisoMittente(mode);
}

// --- state ------------------------------------------------------------------

LetterKind TFormPrincipale::letterKind() const
{
    // Returns the kind whose radio is checked, the index being the kind's value; if none is
    // checked, "Stampa Grafica".
    for (int i = 0; i < 5; ++i) {
        if (m_kindRadios[i]->isChecked())
            return LetterKind(i);
    }
    return LetterKind::StampaGrafica;
}

QRadioButton *TFormPrincipale::radio(LetterKind kind) const
{
    return m_kindRadios[int(kind)];
}

void TFormPrincipale::setCountriesVisible(bool visible)
{
    // std::as_const keeps the range-for from detaching the shared QHash.
    for (QWidget *w : std::as_const(m_countryWidgets))
        w->setVisible(visible);
}

void TFormPrincipale::updateRecordNumber()
{
    // An empty set shows a blank number rather than a stale one.
    if (m_letters->isEmpty()) {
        m_recordNumber->clear();
        return;
    }
    const QVariant id = m_letters->value(m_letters->autoIncField());
    // A current record without a valid id also shows blank.
    m_recordNumber->setText(id.isValid() ? QString::number(id.toInt()) : QString());
}

// --- handlers ---------------------------------------------------------------

void TFormPrincipale::FormCreate()
{
    m_letters->open();
}

void TFormPrincipale::FormActivate()
{
    // Each activation makes the batch window that "Importa Esecutori/Mittenti" shows next,
    // so it copies the address book as it stands then. The one it replaces is not used again.
    // While the address book is still being read at start-up, the batch window is made
    // when the read ends, so that the window takes input at once.
    if (addressbook::DataModule1 && addressbook::DataModule1->isReading()) {
        connect(
            addressbook::DataModule1, &addressbook::AddressBook::readFinished, this,
            [this](const QString &error) {
                if (error.isEmpty() && isActiveWindow())
                    FormActivate();
            },
            Qt::SingleShotConnection);
    } else if (addressbook::DataModule1) {
        batch::TFormCreaAutomatico *previous = batch::FormCreaAutomatico;
        // A batch window that is showing is left as it is; only a missing or hidden one is
        // replaced.
        if (!previous || !previous->isVisible()) {
            batch::FormCreaAutomatico =
                new batch::TFormCreaAutomatico(addressbook::DataModule1->clienti(), *m_letters, this);
            // The old window is deleted later, once control is back in the event loop.
            if (previous)
                previous->deleteLater();
        }
    }
    // The set is reopened if something closed it since the last activation.
    if (!m_letters->isOpen())
        m_letters->open();
    emit activated();
}

void TFormPrincipale::tefxSpeedButton4Click()
{
    // After the new letter is made, the focus goes to the first field of the tab in use: the
    // letter number or "Gentile Sig.".
    m_letters->newLetter();
    if (QWidget *first = m_pages->currentIndex() == 0
            ? static_cast<QWidget *>(m_letterEdits.value(QStringLiteral("NumRaccomandata")))
            : static_cast<QWidget *>(m_receiptEdits.value(QStringLiteral("GentileSig"))))
        first->setFocus();
}

void TFormPrincipale::tefxSpeedButton3Click()
{
    m_letters->confirm();
}

void TFormPrincipale::ApriCartellaconelencoModellicreati1Click()
{
    // Clearing happens only if the clerk confirms; declining leaves every letter.
    if (!ui::Prompts::current().confirmLoss(this,
                                            QStringLiteral("Sei sicuro di azzeare tutte le raccomandate create?")))
        return;
    m_letters->clearAll();
}

void TFormPrincipale::Modificalecoordinatedistampa1Click()
{
    // These five handlers differ only in the form item; each passes the template folder, the
    // current kind and the letters to the editor.
    printing::TemplateEditorLauncher::run(this, *m_report, templateFolder(),
                                          printing::TemplateEditing::Item::LetterForm, letterKind(), *m_letters);
}

void TFormPrincipale::Modificalastampaavvisoricevimentopartemittente1Click()
{
    printing::TemplateEditorLauncher::run(this, *m_report, templateFolder(),
                                          printing::TemplateEditing::Item::SenderReceipt, letterKind(), *m_letters);
}

void TFormPrincipale::Modificalastampaavvisoricevimentopartedestinatario1Click()
{
    printing::TemplateEditorLauncher::run(this, *m_report, templateFolder(),
                                          printing::TemplateEditing::Item::RecipientReceipt, letterKind(), *m_letters);
}

void TFormPrincipale::Modificalastampaavvisoricevimentointernazionale1Click()
{
    printing::TemplateEditorLauncher::run(this, *m_report, templateFolder(),
                                          printing::TemplateEditing::Item::InternationalReceipt, letterKind(),
                                          *m_letters);
}

void TFormPrincipale::ModificalastamparaccomandataTNT1Click()
{
    printing::TemplateEditorLauncher::run(this, *m_report, templateFolder(),
                                          printing::TemplateEditing::Item::CourierReceipt, letterKind(), *m_letters);
}

void TFormPrincipale::PDJGradButton1Click()
{
    close();
}

void TFormPrincipale::TeButton1Click()
{
    // Before the first activation, or while the address book is still being read, there may be no
    // batch window yet; activation is tried once, and nothing opens if it still makes none.
    if (!batch::FormCreaAutomatico)
        FormActivate();
    if (batch::FormCreaAutomatico)
        batch::FormCreaAutomatico->exec();
}

void TFormPrincipale::TeButton2Click()
{
    // Without an address book the button does nothing.
    if (!addressbook::DataModule1)
        return;
    // A new window at every opening; it destroys itself when closed.
    auto *window = new addressbook::TAnagaClienti(*addressbook::DataModule1, addressbook::DataModule1->folder(), this);
    window->exec();
}

void TFormPrincipale::RadioRaccomandaClick()
{
    setCountriesVisible(false);
}

void TFormPrincipale::RadioRaccomanda1Click()
{
    setCountriesVisible(false);
}

void TFormPrincipale::RadioInternazionaleClick()
{
    setCountriesVisible(true);
}

void TFormPrincipale::TeButton3Click()
{
    // Buttons 3 and 4 print and preview the letter form, 5 and 6 the sender's half of the card, 7
    // and 8 the recipient's half.
    StampaModuloRaccomandata(printing::PrintMode::Print);
}
void TFormPrincipale::TeButton4Click()
{
    StampaModuloRaccomandata(printing::PrintMode::Preview);
}
void TFormPrincipale::TeButton5Click()
{
    StampaAvvisoMittente(printing::PrintMode::Print);
}
void TFormPrincipale::TeButton6Click()
{
    StampaAvvisoMittente(printing::PrintMode::Preview);
}
void TFormPrincipale::TeButton7Click()
{
    StampaAvvisoDestinatario(printing::PrintMode::Print);
}
void TFormPrincipale::TeButton8Click()
{
    StampaAvvisoDestinatario(printing::PrintMode::Preview);
}

void TFormPrincipale::showDataFolder(const QString &folder)
{
    // The label is added each time this is called; its path can be selected and copied with the
    // mouse.
    auto *label = new QLabel(QStringLiteral("Dati in %1").arg(QDir::toNativeSeparators(folder)), statusBar());
    label->setObjectName(QStringLiteral("StatusDataFolder"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(label);
}

QString TFormPrincipale::templateFolder() const
{
    // Without a template folder set, templates are looked for beside the program.
    return m_templateFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_templateFolder;
}

void TFormPrincipale::StampaModuloRaccomandata(printing::PrintMode mode)
{
    // Each document passes its own orientation item and top and left margins in millimetres.
    print(printing::PrintDocument::LetterForm, m_letterOrientation->itemIndex(), m_letterTopMargin->value(),
          m_letterLeftMargin->value(), mode);
}

void TFormPrincipale::StampaAvvisoMittente(printing::PrintMode mode)
{
    print(printing::PrintDocument::SenderReceipt, m_senderOrientation->itemIndex(), m_senderTopMargin->value(),
          m_senderLeftMargin->value(), mode);
}

void TFormPrincipale::StampaAvvisoDestinatario(printing::PrintMode mode)
{
    print(printing::PrintDocument::RecipientReceipt, m_recipientOrientation->itemIndex(), m_recipientTopMargin->value(),
          m_recipientLeftMargin->value(), mode);
}

void TFormPrincipale::print(printing::PrintDocument document, int orientationItem, double topMm, double leftMm,
                            printing::PrintMode mode)
{
    // Printing, not preview, first passes numbersAllowPrint(); a refusal prints nothing.
    if (mode == printing::PrintMode::Print && !numbersAllowPrint())
        return;
    // The last member, the progress callback, is filled in below, once the dialog exists.
    printing::PrintRequest request{document, letterKind(), orientationItem, topMm, leftMm, mode, templateFolder(), {}};
    printing::PrintOutcome outcome;
    // A long preview opens on its first pages and shows the rest as they come.
    std::unique_ptr<reportui::PreviewWindow> preview;
    // The preview window is made before preparation starts, so pages can appear while later ones
    // are prepared.
    if (mode == printing::PrintMode::Preview)
        preview = std::make_unique<reportui::PreviewWindow>(this);
    {
        // A long preparation shows how far it is and can be cancelled; a short
        // one ends before the window would appear.
        QProgressDialog progress(QStringLiteral("Preparazione delle pagine..."), QStringLiteral("Annulla"), 0, 0, this);
        progress.setWindowTitle(QStringLiteral("Stampa"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(700);
        progress.setMinimumWidth(360); // room for the count as it grows
        // While the preview is preparing, the preview shows the count and can stop it, so this
        // returns true. Otherwise the count goes in the dialog, events are processed so the dialog
        // repaints and sees Annulla, and false is returned after it is pressed.
        request.progress = [&progress, &preview](int pages) {
            if (preview && preview->preparing())
                return true; // the preview shows it, and stops it
            progress.setLabelText(QStringLiteral("Preparazione delle pagine: %1").arg(pages));
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        };
        report::ReportPreparer::PagesSoFar pagesSoFar;
        if (preview) {
            // The first batch of pages, before the preview is preparing, closes the progress
            // dialog; from then on the preview shows the pages and its answer is passed back.
            pagesSoFar = [&progress, &preview](const report::PreparedReport &soFar) {
                if (!preview->preparing())
                    progress.reset();
                return preview->showPagesSoFar(soFar);
            };
        }
        outcome = printing::PrintOperation::run(*m_report, *m_letters, request, pagesSoFar);
    }
    // For a trial print, the prepared pages are replaced by the form's outline, and only when the
    // outcome is to print.
    if (m_outlineOnly && outcome.next == printing::PrintOutcome::Next::Print)
        outcome.prepared = printing::FormOutline::of(outcome.prepared);
    // The preview is passed on only if it started showing pages; otherwise null is passed, and the
    // unused window goes when the unique_ptr does.
    printing::PrintPresenter::present(this, *m_report, *m_letters, std::move(outcome), m_printSink,
                                      preview && preview->preparing() ? preview.get() : nullptr);
}

void TFormPrincipale::calibratePrinter()
{
    printing::CalibrationDialog dialog(this);
    dialog.exec();
    // Calibration can change the default printer's profile, so the line is refreshed after the
    // dialog closes.
    showProfileInUse();
}

// The profile of the default printer, in sight without opening the print dialog.
void TFormPrincipale::showProfileInUse()
{
    // The name is empty when there is no default printer, which picks the "no default printer"
    // tooltip below.
    const QString printer = QPrinterInfo::defaultPrinterName();
    const auto profile = reportui::PrintDialogs::profileFor(reportui::PrintDialogs::profileLookup(), printer, {});
    if (profile) {
        m_profileLine->setText(QStringLiteral("Calibrazione: \"%1\"").arg(profile->name));
        m_profileLine->setToolTip(
            QStringLiteral("Profilo di calibrazione della stampante predefinita \"%1\".\n"
                           "Nel dialogo di stampa, scheda \"Calibrazione\", si può stampare senza.")
                .arg(printer));
    } else {
        m_profileLine->setText(QStringLiteral("Calibrazione: nessuna"));
        m_profileLine->setToolTip(
            printer.isEmpty()
                ? QStringLiteral("Non c'è una stampante predefinita.")
                : QStringLiteral("La stampante predefinita \"%1\" non ha un profilo di calibrazione.").arg(printer));
    }
}

void TFormPrincipale::printTrialOnForm()
{
    // The flag stays set just for this call; print() reads it before returning, so later prints
    // are normal.
    m_outlineOnly = true;
    StampaModuloRaccomandata(printing::PrintMode::Print);
    m_outlineOnly = false;
}

// Each file dialog opens in the folder last used with it, also after a restart.
void TFormPrincipale::TeButton9Click()
{
    // A name typed without an extension gets ".bck" unless a file of that very name exists.
    const QString file = ui::Prompts::current().saveFileName(
        this, QStringLiteral("Salva"), settings::RememberedFolder::folder(kSection, QStringLiteral("TeSaveDialog1")),
        QStringLiteral("Testo (*.bck)"), QStringLiteral("bck"));
    if (file.isEmpty())
        return;
    // The folder is remembered as soon as a name is chosen, even if the save then fails.
    settings::RememberedFolder::remember(kSection, QStringLiteral("TeSaveDialog1"), file);
    const letters::LetterFileResult result = letters::LetterFile::save(*m_letters, file);
    if (!result.ok) {
        ui::Prompts::current().error(this, result.error);
        return;
    }
    // The file name and the saved mark change only after a successful save; the title follows
    // them.
    m_letterFile = file;
    m_letters->markSaved();
}

void TFormPrincipale::TeButton10Click()
{
    const QString file = ui::Prompts::current().openFileName(
        this, QStringLiteral("Carica"), settings::RememberedFolder::folder(kSection, QStringLiteral("TeOpenDialog1")),
        QStringLiteral("File salvati (*.bck)"));
    if (file.isEmpty())
        return;
    settings::RememberedFolder::remember(kSection, QStringLiteral("TeOpenDialog1"), file);
    loadLetterFile(file);
}

void TFormPrincipale::loadLetterFile(const QString &file)
{
    // Loading replaces the set: unsaved letters are asked for, as when closing.
    if (m_letters->hasUnsavedLetters()
        && !ui::Prompts::current().confirmLoss(
            this,
            QStringLiteral("Sei sicuro di caricare le raccomandate dal file?\n"
                           "Attenzione tutte le raccomandate non salvate andranno perdute.")))
        return;
    // A failed load shows the error and keeps the previous file name.
    const letters::LetterFileResult result = letters::LetterFile::load(*m_letters, file);
    if (!result.ok) {
        ui::Prompts::current().error(this, result.error);
        return;
    }
    m_letterFile = file;
    m_letters->markSaved();
}

void TFormPrincipale::updateTitle()
{
    // Example: with "lettere.bck" loaded and a field edited, the title ends in " - lettere.bck
    // (non salvate)".
    QString title = QStringLiteral("Programma per la stampa delle Raccomandate");
    if (!m_letterFile.isEmpty())
        title += QStringLiteral(" - ") + QFileInfo(m_letterFile).fileName();
    if (m_letters->hasUncommittedChanges() || (m_letters->isEditing() && m_letters->isModified()))
        title += QStringLiteral(" (non salvate)");
    // Set only when it changes, since this runs on every field change.
    if (title != windowTitle())
        setWindowTitle(title);
}

void TFormPrincipale::closeEvent(QCloseEvent *event)
{
    // Nothing to lose (no letters, or all of them just saved): the program closes at once.
    if (m_letters->hasUnsavedLetters()
        && !ui::Prompts::current().confirmLoss(
            this,
            QStringLiteral("Sei sicuro di chiudere il programma?\n"
                           "Attenzione tutte le raccomandate non salvate andranno perdute."))) {
        event->ignore();
        return;
    }
    // Address-book changes not yet written are saved, dropped or keep the program open.
    if (addressbook::DataModule1
        && !addressbook::TAnagaClienti::settleUnwrittenChanges(this, *addressbook::DataModule1)) {
        event->ignore();
        return;
    }
    event->accept();
}

void TFormPrincipale::changeEvent(QEvent *event)
{
    // The base handler runs first; then only a change that makes this window active runs
    // FormActivate().
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

} // namespace velmora::app
