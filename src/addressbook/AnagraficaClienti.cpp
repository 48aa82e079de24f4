#include "addressbook/AnagraficaClienti.h"

#include "addressbook/AddressBook.h"
#include "addressbook/ClientiImport.h"
#include "addressbook/ColumnPanel.h"
#include "addressbook/EntryPanel.h"
#include "addressbook/EntrySearch.h"
#include "batch/SelectionCopy.h"
#include "municipalities/Comuni_Form.h"
#include "report/model/ReportErrors.h"
#include "report/ui/PreviewWindow.h"
#include "settings/WindowStorage.h"
#include "ui/BoundLineEdit.h"
#include "ui/HelpWindow.h"
#include "ui/Prompts.h"
#include "ui/RecordNavigator.h"
#include "ui/TableGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora::addressbook {

TAnagaClienti *AnagaClienti = nullptr;

namespace {

constexpr qreal kDesignDpi = 106;

// The list's columns: field, title (the field's label) and width as designed.
const QList<ui::GridColumn> kListColumns = {
    {QStringLiteral("Descrizione"), QStringLiteral("Descrizione"), 130},
    {QStringLiteral("Citta"), QStringLiteral("Città"), 120},
    {QStringLiteral("Indirizzo"), QStringLiteral("Indirizzo"), 120},
    {QStringLiteral("Provincia"), QStringLiteral("Provincia"), 35},
    {QStringLiteral("Telefono"), QStringLiteral("Telefono"), 80},
    {QStringLiteral("Cellulare"), QStringLiteral("Cellulare"), 100},
    {QStringLiteral("Attenzione"), QStringLiteral("Contatto"), 0},
};

// The order a title click sets; the last two columns order nothing.
const QStringList kOrderOfColumn = {
    QStringLiteral("Descrizione"),
    QStringLiteral("Citta"),
    QStringLiteral("Indirizzo"),
    QStringLiteral("Provincia"),
    QStringLiteral("Telefono"),
    QString(),
    QString(),
};

} // namespace

QSize TAnagaClienti::designedSize(qreal dpi)
{
    return {qRound(816 * dpi / kDesignDpi), qRound(565 * dpi / kDesignDpi)};
}

TAnagaClienti::TAnagaClienti(AddressBook &dataModule, const QString &programFolder, QWidget *parent)
    : QDialog(parent)
    , m_dataModule(dataModule)
    , m_programFolder(programFolder) // FormCreate: the folder of the list template
{
    setObjectName(QStringLiteral("AnagaClienti"));
    setWindowTitle(QStringLiteral("Inserisci in questa Anagrafica i mittenti e i destinatari da utilizzare nelle "
                                  "Raccomandate"));
    setAttribute(Qt::WA_DeleteOnClose);
    AnagaClienti = this;
    const qreal dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    m_scale = dpi / kDesignDpi;

    table::Table &clienti = m_dataModule.clienti();
    // Before the list, so that the list asks for matches after the search has seen a change.
    m_search = new EntrySearch(
        &clienti, {QStringLiteral("Descrizione"), QStringLiteral("Citta"), QStringLiteral("CodiceFiscale")}, this);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setHandleWidth(qRound(11 * m_scale));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(buildLeft());
    m_panel = new EntryPanel(&clienti, kDesignDpi, m_splitter);
    m_splitter->addWidget(m_panel);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({qRound(361 * m_scale), qRound((816 - 361 - 11) * m_scale)});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_splitter, 1);
    // A line across the window while changes are kept in the list but not yet in the
    // file: "Conferma" writes them, "Annulla" drops them, and closing asks which.
    m_pendingChanges = new QLabel(QStringLiteral("<b>Modifiche non salvate</b> \u2014 \u00abConferma\u00bb le salva "
                                                 "nell'anagrafica, \u00abAnnulla\u00bb le scarta."),
                                  this);
    m_pendingChanges->setObjectName(QStringLiteral("ModificheNonSalvate"));
    m_pendingChanges->setAutoFillBackground(true);
    QPalette notice = m_pendingChanges->palette();
    notice.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xCE));
    notice.setColor(QPalette::WindowText, QColor(0x8A, 0x1C, 0x0E));
    m_pendingChanges->setPalette(notice);
    m_pendingChanges->setContentsMargins(6, 3, 6, 3);
    m_pendingChanges->hide();
    layout->addWidget(m_pendingChanges);
    layout->addWidget(buildBottom());

    connect(m_panel, &EntryPanel::cityButtonClicked, this, &TAnagaClienti::DBInspector1Row4EditButtonClick);
    connect(&clienti, &table::Table::stateChanged, this, &TAnagaClienti::ClientiSouStateChange);
    // Stored, deleted, reverted or written entries change what "Conferma" and "Annulla" can do.
    connect(&clienti, &table::Table::rowsReset, this, &TAnagaClienti::ClientiSouStateChange);
    connect(&clienti, &table::Table::rowInserted, this, &TAnagaClienti::ClientiSouStateChange);
    connect(&clienti, &table::Table::rowRemoved, this, &TAnagaClienti::ClientiSouStateChange);
    connect(&clienti, &table::Table::rowChanged, this, &TAnagaClienti::ClientiSouStateChange);
    connect(&m_dataModule, &AddressBook::committed, this, &TAnagaClienti::ClientiSouStateChange);
    connect(qApp, &QApplication::focusChanged, this, &TAnagaClienti::focusMoved);
    ClientiSouStateChange();
    showMarkerOfOrder();

    // The designed size, wider where the screen's font makes the bottom bar need it.
    resize(designedSize(dpi).expandedTo(minimumSizeHint()));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_list->setFocus();
}

TAnagaClienti::~TAnagaClienti()
{
    if (AnagaClienti == this)
        AnagaClienti = nullptr;
}

QWidget *TAnagaClienti::buildLeft()
{
    auto *left = new QWidget;
    left->setObjectName(QStringLiteral("LeftArea"));
    left->setMinimumWidth(40);
    auto *v = new QVBoxLayout(left);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    m_searchBox = new QLineEdit(left);
    m_searchBox->setObjectName(QStringLiteral("CercaEdit"));
    m_searchBox->setPlaceholderText(QStringLiteral("Cerca per nome, città o codice fiscale"));
    m_searchBox->setClearButtonEnabled(true);
    m_searchBox->setToolTip(QStringLiteral("Mostra solo le anagrafiche che contengono il testo scritto\n"
                                           "nella descrizione, nella città o nel codice fiscale"));
    connect(m_searchBox, &QLineEdit::textChanged, this, &TAnagaClienti::searchTyped);
    v->addWidget(m_searchBox);

    m_list = new ui::TableGrid(&m_dataModule.clienti(), kListColumns, kDesignDpi, left);
    m_list->setObjectName(QStringLiteral("DBGridEh1"));
    connect(m_list, &ui::TableGrid::titleClicked, this, &TAnagaClienti::DBGridEh1TitleBtnClick);
    v->addWidget(m_list, 1);

    // The spreadsheet column panel, hidden at each opening; the list shortens while it shows.
    m_columnPanel = new ColumnPanel(m_scale, left);
    m_columnPanel->setFixedHeight(qMax(qRound(188 * m_scale), m_columnPanel->sizeHint().height()));
    m_columnPanel->hide();
    connect(m_columnPanel->closeButton(), &QPushButton::clicked, this, &TAnagaClienti::SpeedButton3Click);
    v->addWidget(m_columnPanel);
    keepImportSettings();
    return left;
}

void TAnagaClienti::keepImportSettings()
{
    // The column letters and "Azzera anagrafiche" come back at the next opening, in this
    // order; "Importo", "Note" and the first row are set anew each time.
    QList<settings::StoredValue> stored;
    for (const char *name : {"IDCap", "IDCitta", "IDCodiceFiscale", "IDDescrizione", "IDDescrizione1", "IDDescrizione2",
                             "IDIndirizzo", "IDCodice"})
        stored.append(settings::storedText(m_columnPanel->box(QLatin1String(name))));
    stored.append(settings::storedChecked(m_columnPanel->emptyFirstBox()));
    for (const char *name : {"IDProvincia", "IDContatto", "IDNCivico"})
        stored.append(settings::storedText(m_columnPanel->box(QLatin1String(name))));
    new settings::WindowStorage(this, QStringLiteral("TAnagaClienti"), stored);
}

QToolButton *TAnagaClienti::makeToolButton(const QString &name, const QString &caption, const QString &hint,
                                           QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The designed size, or more where the screen's font needs it to show the caption whole.
    const QSize designed(qRound(78 * m_scale), qRound(23 * m_scale));
    b->setFixedSize(designed.expandedTo(b->sizeHint()));
    // As the speed buttons of a toolbar: pressing one leaves the focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    m_buttons.insert(name, b);
    return b;
}

QWidget *TAnagaClienti::buildBottom()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BottomBar"));
    bar->setFixedHeight(qMax(qRound(29 * m_scale), fontMetrics().height() + 14));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(2, 1, 2, 1);
    h->setSpacing(1);

    struct Item {
        const char *name;
        const char *caption;
        const char *hint;
        QStyle::StandardPixmap icon;
        void (TAnagaClienti::*handler)();
    };
    const Item items[] = {
        {"SpeedItem7", "Nuovo", "Inserisci nuovo mittente", QStyle::SP_FileIcon, &TAnagaClienti::SpeedItem7Click},
        {"SpeedItem8", "Cancella", "Cancella il mittente selezionato", QStyle::SP_TrashIcon,
         &TAnagaClienti::SpeedItem8Click},
        {"BotConferma", "Conferma", "Salva modifiche", QStyle::SP_DialogApplyButton, &TAnagaClienti::BotConfermaClick},
        {"BotAnnulla", "Annulla", "Annulla modifiche", QStyle::SP_DialogCancelButton, &TAnagaClienti::BotAnnullaClick},
        {"SpeedItem11", "&Duplica", "Duplica cliente", QStyle::SP_FileDialogNewFolder,
         &TAnagaClienti::SpeedItem11Click},
        {"SpeedItem12", "Stampa", "Stampa lista esecutori", QStyle::SP_FileDialogDetailedView,
         &TAnagaClienti::SpeedItem12Click},
        {"SpeedItem14", "&Chiudi", "Chiudi", QStyle::SP_DialogCloseButton, &TAnagaClienti::SpeedItem14Click},
    };
    for (const Item &item : items) {
        QToolButton *b = makeToolButton(QString::fromLatin1(item.name), QString::fromUtf8(item.caption),
                                        QString::fromUtf8(item.hint), item.icon);
        connect(b, &QToolButton::clicked, this, item.handler);
        h->addWidget(b);
    }
    h->addStretch(1);

    // "Importa": a drop-down only; its two items belong to the spreadsheet import.
    QToolButton *importa =
        makeToolButton(QStringLiteral("tefxSpeedButton1"), QStringLiteral("Importa"),
                       QStringLiteral("Configura e importa le anagrafiche da foglio excel"), QStyle::SP_ArrowDown);
    importa->setPopupMode(QToolButton::InstantPopup);
    m_importMenu = new QMenu(importa);
    m_importMenu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *importAction = m_importMenu->addAction(QStringLiteral("Importa dati da excel"));
    importAction->setObjectName(QStringLiteral("Importadatidaexcel1"));
    connect(importAction, &QAction::triggered, this, &TAnagaClienti::Importadatidaexcel1Click);
    m_importMenu->addSeparator();
    QAction *configure = m_importMenu->addAction(QStringLiteral("Configura colonne Excel"));
    configure->setObjectName(QStringLiteral("ConfiguracolonneExcel1"));
    connect(configure, &QAction::triggered, this, &TAnagaClienti::ConfiguracolonneExcel1Click);
    importa->setMenu(m_importMenu);
    importa->setFixedSize(importa->size().expandedTo(importa->sizeHint()));
    h->addWidget(importa);

    auto *help = new QToolButton(bar);
    help->setObjectName(QStringLiteral("SpeedButton1"));
    help->setText(QStringLiteral("?"));
    QFont bold = help->font();
    bold.setBold(true);
    help->setFont(bold);
    help->setToolTip(QStringLiteral("Guida"));
    help->setFixedSize(QSize(qRound(25 * m_scale), qRound(23 * m_scale)).expandedTo(help->sizeHint()));
    help->setFocusPolicy(Qt::NoFocus);
    connect(help, &QToolButton::clicked, this, &TAnagaClienti::SpeedButton1Click);
    m_buttons.insert(help->objectName(), help);
    h->addWidget(help);

    m_navigator = new ui::RecordNavigator(&m_dataModule.clienti(), bar);
    m_navigator->setObjectName(QStringLiteral("DBNavigator1"));
    m_navigator->button(ui::RecordNavigator::Delete)->hide();
    m_navigator->button(ui::RecordNavigator::Cancel)->hide();
    m_navigator->setHints({QStringLiteral("Prima anagrafica"), QStringLiteral("Anagrafica precedente"),
                           QStringLiteral("Anagrafica successiva"), QStringLiteral("Ultima anagrafica")});
    for (int b = ui::RecordNavigator::First; b <= ui::RecordNavigator::Last; ++b)
        m_navigator->button(ui::RecordNavigator::Button(b))->setFocusPolicy(Qt::NoFocus);
    h->addWidget(m_navigator);
    return bar;
}

// --- rules --------------------------------------------------------------------

void TAnagaClienti::ClientiSouStateChange()
{
    // Enabled while an entry is edited or inserted, and while stored changes wait to be
    // written: an edit stored by moving to another entry is still only in the list.
    const table::Table &clienti = m_dataModule.clienti();
    const bool unwritten = clienti.hasUncommittedChanges();
    const bool pending = clienti.isEditing() || unwritten;
    m_buttons.value(QStringLiteral("BotConferma"))->setEnabled(pending);
    m_buttons.value(QStringLiteral("BotAnnulla"))->setEnabled(pending);
    m_pendingChanges->setVisible(unwritten);
}

void TAnagaClienti::focusMoved(QWidget *old, QWidget *now)
{
    if (now == m_searchBox)
        m_search->prepare();
    // Panel exit: only moves inside this window count; a lookup or a message box
    // opened over it leaves the entry as it is.
    if (!old || !now || now->window() != this || !m_panel->isAncestorOf(old) || m_panel->isAncestorOf(now))
        return;
    m_panel->leave();
}

void TAnagaClienti::reportError(const QString &message)
{
    ui::Prompts::current().error(this, message);
}

void TAnagaClienti::showMarkerOfOrder()
{
    const QString order = m_dataModule.clienti().order();
    int column = -1;
    for (int c = 0; c < kOrderOfColumn.size(); ++c) {
        if (!order.isEmpty() && kOrderOfColumn.at(c).compare(order, Qt::CaseInsensitive) == 0)
            column = c;
    }
    m_list->setSortMarker(column);
}

void TAnagaClienti::searchTyped(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        m_list->gridModel()->setRowSubset({});
        return;
    }
    ui::TableGridModel *model = m_list->gridModel();
    model->setRowSubset([this] { return m_search->matches(m_searchBox->text()); });
    // The panel shows the first entry found when the one on show is no longer listed.
    if (model->currentGridRow() < 0 && model->rowCount() > 0)
        m_dataModule.clienti().moveTo(model->tableRow(0));
}

// --- commands -----------------------------------------------------------------

void TAnagaClienti::SpeedItem7Click()
{
    m_panel->focusRow(QStringLiteral("Numero"));
    m_dataModule.clienti().append();
    m_panel->focusRow(QStringLiteral("Numero"));
}

void TAnagaClienti::SpeedItem8Click()
{
    table::Table &clienti = m_dataModule.clienti();
    if (clienti.isEmpty())
        return;
    // Deleting writes at once: a dismissed box must not cost the entry.
    if (!ui::Prompts::current().confirmLoss(this, QStringLiteral("Sei sicuro di cancella la voce?")))
        return;
    clienti.remove();
    if (const table::TableError e = m_dataModule.writeAndCommit())
        reportError(e.message);
}

void TAnagaClienti::BotConfermaClick()
{
    if (!m_dataModule.clienti().post())
        return;
    if (const table::TableError e = m_dataModule.writeAndCommit())
        reportError(e.message);
}

void TAnagaClienti::BotAnnullaClick()
{
    table::Table &clienti = m_dataModule.clienti();
    clienti.cancel();
    clienti.revert();
}

void TAnagaClienti::SpeedItem11Click()
{
    if (!ui::goesAhead(
            ui::Prompts::current().confirm(this, QStringLiteral("Sicuro di duplicare la voce selezionata?"))))
        return;
    if (const table::TableError e = m_dataModule.clienti().duplicate()) {
        reportError(e.message);
        return;
    }
    m_panel->focusRow(QStringLiteral("Descrizione"));
}

void TAnagaClienti::SpeedItem12Click()
{
    QStringList errors;
    m_listPrint.load(m_programFolder, &errors);
    report::PreparedReport prepared = m_listPrint.prepare(m_dataModule.clienti());
    errors.append(prepared.errors);
    if (!errors.isEmpty())
        reportError(report::ReportErrors::message(errors));
    reportui::PreviewWindow preview(this);
    preview.setObjectName(QStringLiteral("frxReport1Preview"));
    preview.setPrepared(std::move(prepared));
    if (report::ReportPage *page = m_listPrint.report().page(1)) {
        preview.setPageSetup(page, [this] { return m_listPrint.prepare(m_dataModule.clienti()); });
    }
    preview.exec();
}

void TAnagaClienti::SpeedItem14Click()
{
    close();
}

void TAnagaClienti::SpeedButton1Click()
{
    ui::HelpWindow::showContext(this, m_programFolder, QStringLiteral("Dorvanto.hlp"), 20);
}

void TAnagaClienti::DBGridEh1TitleBtnClick(int column)
{
    if (column < 0 || column >= kOrderOfColumn.size() || kOrderOfColumn.at(column).isEmpty())
        return;
    m_dataModule.clienti().setOrder(kOrderOfColumn.at(column));
    showMarkerOfOrder();
}

void TAnagaClienti::DBInspector1Row4EditButtonClick()
{
    table::Table &clienti = m_dataModule.clienti();
    // What is typed in the city row goes into the entry first, so the lookup's values
    // replace it rather than being overwritten by it later.
    QString searchFor;
    if (auto *city = qobject_cast<ui::BoundLineEdit *>(m_panel->editor(QStringLiteral("Citta"))))
        searchFor = city->text();
    clienti.updateRecord();
    municipalities::TFormComuni lookup(clienti, m_programFolder, searchFor, this);
    lookup.exec();
}

bool TAnagaClienti::settleUnwrittenChanges(QWidget *parent, AddressBook &dataModule)
{
    if (!dataModule.hasUnwrittenChanges())
        return true;
    ui::Prompts &prompts = ui::Prompts::current();
    table::Table &clienti = dataModule.clienti();
    switch (prompts.confirmWithCancel(parent, QStringLiteral("Salvare le modifiche all'anagrafica?"))) {
    case ui::Prompts::Answer::Yes:
        // As "Conferma"; what cannot be stored or written keeps the window open with it.
        if (!clienti.post())
            return false;
        if (const table::TableError e = dataModule.writeAndCommit()) {
            prompts.error(parent, e.message);
            return false;
        }
        return true;
    case ui::Prompts::Answer::No:
        // As "Annulla".
        clienti.cancel();
        clienti.revert();
        return true;
    case ui::Prompts::Answer::Cancel:
    case ui::Prompts::Answer::Dismissed:
        break;
    }
    return false;
}

void TAnagaClienti::closeEvent(QCloseEvent *event)
{
    // The dialog's own closing calls reject(), which asks; a refusal ignores the event.
    QDialog::closeEvent(event);
}

void TAnagaClienti::reject()
{
    // The panel-exit rule first: what was typed goes into the entry, an untouched new
    // entry goes away. Then what is stored but not written is saved or dropped, or the
    // window stays.
    m_panel->leave();
    if (!settleUnwrittenChanges(this, m_dataModule))
        return;
    table::Table &clienti = m_dataModule.clienti();
    // An entry opened for editing and left unchanged is no work of the user's.
    if (clienti.isEditing() && !clienti.isModified())
        clienti.cancel();
    QDialog::reject();
}

void TAnagaClienti::keyPressEvent(QKeyEvent *event)
{
    // Esc in the search box clears the search; elsewhere (or in an empty search box) it
    // does what "&Chiudi" does.
    if (event->matches(QKeySequence::Cancel) && m_searchBox->hasFocus() && !m_searchBox->text().isEmpty()) {
        m_searchBox->clear();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAnagaClienti::done(int result)
{
    // The batch window's copy is taken again next time, with this visit's changes.
    batch::SelectionCopy::closeCurrent();
    QDialog::done(result);
}

void TAnagaClienti::ConfiguracolonneExcel1Click()
{
    m_columnPanel->show();
    // The boxes and their labels need their room: the list side widens when it is narrower.
    const int needed = m_columnPanel->minimumSizeHint().width();
    QList<int> sizes = m_splitter->sizes();
    if (sizes.size() == 2 && sizes[0] < needed) {
        sizes[1] -= needed - sizes[0];
        sizes[0] = needed;
        m_splitter->setSizes(sizes);
    }
}

void TAnagaClienti::SpeedButton3Click()
{
    m_columnPanel->hide();
}

void TAnagaClienti::Importadatidaexcel1Click()
{
    ui::Prompts &prompts = ui::Prompts::current();
    // With "Azzera anagrafiche" the import replaces the book: the question says so, with the
    // count, and only an explicit Yes goes ahead.
    const bool emptyFirst = m_columnPanel->emptyFirst();
    if (!prompts.confirmLoss(this, ClientiImport::question(emptyFirst, m_dataModule.clienti().recordCount())))
        return;
    const QList<ImportColumn> mapping = m_columnPanel->mapping();
    // Letters that are no column are refused before anything else happens.
    const QString refused = ClientiImport::checkColumns(mapping);
    if (!refused.isEmpty()) {
        reportError(refused);
        return;
    }
    const QString path =
        prompts.openFileName(this, QStringLiteral("Importa anagrafiche"), m_programFolder,
                             QStringLiteral("File Excel (*.xls *.xlsx *.ods);;File salvati (*.bck);;File CSV (*.csv)"));
    if (path.isEmpty())
        return;

    // The window stays modal-blocked behind the progress window; its cancel button is served
    // every few tens of milliseconds.
    QProgressDialog progressWindow(this);
    progressWindow.setObjectName(QStringLiteral("ImportProgress"));
    progressWindow.setWindowTitle(QStringLiteral("Importazione..."));
    progressWindow.setWindowModality(Qt::WindowModal);
    progressWindow.setCancelButtonText(QStringLiteral("Annulla"));
    progressWindow.setLabelText(QStringLiteral("Lettura del file..."));
    progressWindow.setMinimumDuration(0);
    progressWindow.setAutoClose(false);
    progressWindow.setAutoReset(false);
    progressWindow.setMinimumWidth(qRound(320 * m_scale));
    progressWindow.show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();

    QElapsedTimer sinceServed;
    const auto progress = [&](const ImportProgress &p) {
        if (sinceServed.isValid() && sinceServed.elapsed() < 40)
            return true;
        progressWindow.setMaximum(qMax(1, p.rowTotal));
        progressWindow.setValue(p.row);
        progressWindow.setLabelText(QStringLiteral("Riga %1 di %2\nImportate: %3   Errori: %4")
                                        .arg(p.row)
                                        .arg(p.rowTotal)
                                        .arg(p.added)
                                        .arg(p.errors));
        QCoreApplication::processEvents();
        sinceServed.start();
        return !progressWindow.wasCanceled();
    };
    const ClientiImport::FileOutcome outcome =
        ClientiImport::importFile(m_dataModule, path, mapping, m_columnPanel->firstRow(), emptyFirst, progress);
    QApplication::restoreOverrideCursor();
    progressWindow.close();

    if (!outcome.failure.isEmpty()) {
        reportError(outcome.failure);
        return;
    }
    if (!outcome.writeError.isEmpty())
        reportError(outcome.writeError);
    const QList<ImportRejection> &rejected = outcome.result.rejected;
    if (rejected.isEmpty()) {
        prompts.information(this, ClientiImport::doneMessage(outcome.result.added));
        return;
    }
    // The rows left out stay in view, to copy or save, until the clerk has dealt with them.
    QStringList lines;
    lines.reserve(rejected.size());
    for (const ImportRejection &r : rejected)
        lines.append(ClientiImport::rejectionLine(r));
    prompts.informationWithList(
        this, ClientiImport::doneMessage(outcome.result.added), ClientiImport::rejectedHeading(int(rejected.size())),
        lines,
        QDir(QFileInfo(path).absolutePath())
            .filePath(QFileInfo(path).completeBaseName() + QStringLiteral("-righe-non-importate.txt")));
}

} // namespace velmora::addressbook
