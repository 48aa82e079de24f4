/*
 * Builds a scrolling form with one row per address-book field, each a fixed-width caption and an
 * editor bound to that field of the table, so the values are edited through those editors. addRow
 * adds the rows in display order; addHeading switches the rows that follow into the collapsible
 * contacts group until m_inContacts is reset. Lower-cased field names key the editor and caption
 * lookups. The fiscal-code row is checked again whenever the entry changes, the table is reset or
 * its text changes, and its colours and hint follow the verdict.
 */
#include "addressbook/EntryPanel.h"

#include "addressbook/FiscalCode.h"
#include "ui/BoundLineEdit.h"
#include "ui/BoundMemoEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora::addressbook {

namespace {

constexpr int kCaptionWidth = 225;
constexpr int kRowHeight = 20;
constexpr int kNoteHeight = 40;

} // namespace

EntryPanel::EntryPanel(table::Table *clienti, qreal designDpi, QWidget *parent)
    : QScrollArea(parent)
    , m_clienti(clienti)
{
    setObjectName(QStringLiteral("DBInspector1"));
    // Falls back to 96 when the screen reports no DPI. The scale is the ratio to the design DPI,
    // so at 144 DPI with a design of 96 every size is multiplied by 1.5.
    const qreal dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    m_scale = dpi / designDpi;
    // Never lower than one text line plus two pixels, so a large font is not clipped; with scale
    // 1.5 and a 17-pixel font the height is max(30, 19) = 30.
    m_rowHeight = qMax(qRound(kRowHeight * m_scale), fontMetrics().height() + 2);

    // Below the rows the panel shows the plain background of an empty grid.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("EntryPage"));
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Base);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    m_rows = new QWidget(page);
    m_rows->setObjectName(QStringLiteral("EntryRows"));
    pageLayout->addWidget(m_rows);
    // The stretch after the rows keeps them at the top and gives the leftover height to the page
    // background.
    pageLayout->addStretch(1);
    // The lines between rows are the panel's background showing through a one-pixel gap.
    m_rows->setAutoFillBackground(true);
    m_rows->setBackgroundRole(QPalette::Window);
    QPalette lines = m_rows->palette();
    lines.setColor(QPalette::Window, palette().color(QPalette::Mid));
    m_rows->setPalette(lines);
    auto *layout = new QVBoxLayout(m_rows);
    // Spacing 1 and a one-pixel bottom margin leave the gaps that show the Mid colour as a line
    // under each row.
    layout->setContentsMargins(0, 0, 0, 1);
    layout->setSpacing(1);

    addRow(QStringLiteral("Numero"), QStringLiteral("Numero"), Kind::Text);
    addRow(QStringLiteral("Descrizione"), QStringLiteral("Descrizione"), Kind::Text);
    addRow(QStringLiteral("Indirizzo"), QStringLiteral("Indirizzo"), Kind::Text);
    addRow(QStringLiteral("Numero Civico"), QStringLiteral("NumeroCivico"), Kind::Text);
    addRow(QStringLiteral("Località"), QStringLiteral("Citta"), Kind::City);
    addRow(QStringLiteral("Cap"), QStringLiteral("Cap"), Kind::Text);
    addRow(QStringLiteral("Provincia"), QStringLiteral("Provincia"), Kind::Text);
    addRow(QStringLiteral("Codice Fiscale"), QStringLiteral("CodiceFiscale"), Kind::Capitals);
    addRow(QStringLiteral("Nazione"), QStringLiteral("Des_Nazione"), Kind::Text);
    addRow(
        QStringLiteral("Categoria"), QStringLiteral("Categoria"), Kind::Text,
        QStringLiteral("Inserisci un codice personale che ti consenta \ndi filtrare e creare bollettini secondo tale "
                       "categoria"));
    addRow(QStringLiteral("Importo"), QStringLiteral("ImportoEsecutore"), Kind::Number,
           QStringLiteral("E' possibile utilizzare questo importo\nnell'importazione di esecutori multipli."));
    addRow(QStringLiteral("Partita IVA"), QStringLiteral("PIva"), Kind::Text);
    addHeading(QStringLiteral("Contatti"));
    addRow(QStringLiteral("Telefono"), QStringLiteral("Telefono"), Kind::Text);
    addRow(QStringLiteral("Cellulare"), QStringLiteral("Cellulare"), Kind::Text);
    addRow(QStringLiteral("Email"), QStringLiteral("Email"), Kind::Text);
    addRow(QStringLiteral("Contatto"), QStringLiteral("Contatti"), Kind::Text);
    // Reset so that Note, which comes after the contact rows, stays visible when the group is
    // closed.
    m_inContacts = false;
    addRow(QStringLiteral("Note"), QStringLiteral("Note"), Kind::Memo);

    setWidget(page);
    setWidgetResizable(true);
    setFrameShape(QFrame::StyledPanel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);

    // Connected after the rows are built, because m_fiscalCode is only set once the Codice Fiscale
    // row exists; the direct call marks the entry shown at start.
    connect(clienti, &table::Table::recordChanged, this, &EntryPanel::updateFiscalCodeMark);
    connect(clienti, &table::Table::rowsReset, this, &EntryPanel::updateFiscalCodeMark);
    connect(m_fiscalCode, &QLineEdit::textChanged, this, &EntryPanel::updateFiscalCodeMark);
    updateFiscalCodeMark();
}

void EntryPanel::addRow(const QString &captionText, const QString &field, Kind kind, const QString &hint)
{
    auto *row = new QWidget(m_rows);
    row->setObjectName(QStringLiteral("Row_") + field);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);

    auto *label = new QLabel(captionText, row);
    label->setObjectName(QStringLiteral("Caption_") + field);
    label->setFixedWidth(qRound(kCaptionWidth * m_scale));
    // Contact rows are indented further, to set them under the heading.
    label->setIndent(qRound((m_inContacts ? 18 : 6) * m_scale));
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Button);
    label->setAlignment(Qt::AlignLeft | (kind == Kind::Memo ? Qt::AlignTop : Qt::AlignVCenter));
    if (!hint.isEmpty())
        label->setToolTip(hint);
    h->addWidget(label);

    QWidget *editor = nullptr;
    if (kind == Kind::Memo) {
        auto *memo = new ui::BoundMemoEdit(m_clienti, field, row);
        memo->setFrameShape(QFrame::NoFrame);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        editor = memo;
        // The note row is at least two text lines high, whatever the scale.
        row->setFixedHeight(qMax(qRound(kNoteHeight * m_scale), 2 * fontMetrics().height() + 4));
    } else {
        auto *edit = new ui::BoundLineEdit(m_clienti, field, row);
        edit->setFrame(false);
        // Kind::Capitals also makes this edit the fiscal-code editor; a second such row would take
        // its place.
        edit->setUppercase(kind == Kind::Capitals);
        editor = edit;
        row->setFixedHeight(m_rowHeight);
        if (kind == Kind::Capitals)
            m_fiscalCode = edit;
    }
    editor->setObjectName(QStringLiteral("Edit_") + field);
    editor->setAutoFillBackground(true);
    h->addWidget(editor, 1);

    if (kind == Kind::City) {
        m_cityButton = new QToolButton(row);
        m_cityButton->setObjectName(QStringLiteral("DBInspector1Row4EditButton"));
        m_cityButton->setText(QStringLiteral("…"));
        m_cityButton->setToolTip(QStringLiteral("Scegli il comune dall'elenco"));
        m_cityButton->setFixedSize(m_rowHeight, m_rowHeight);
        // Pressing it keeps the focus where it is, as a button inside the row would.
        m_cityButton->setFocusPolicy(Qt::NoFocus);
        connect(m_cityButton, &QToolButton::clicked, this, &EntryPanel::cityButtonClicked);
        h->addWidget(m_cityButton);
    }

    // Keys are lower-cased so that editor() and caption() find a field whatever the case of the
    // name; a repeated field would replace the earlier entry.
    m_editors.insert(field.toLower(), editor);
    m_captions.insert(field.toLower(), label);
    // Only the rows added after addHeading and before the reset in the constructor are listed, so
    // only those are hidden by setContactsOpen.
    if (m_inContacts)
        m_contactRows.append(row);
    m_rows->layout()->addWidget(row);
}

void EntryPanel::addHeading(const QString &captionText)
{
    m_contactsHeading = new QToolButton(m_rows);
    m_contactsHeading->setObjectName(QStringLiteral("Heading_") + captionText);
    m_contactsHeading->setText(captionText);
    m_contactsHeading->setArrowType(Qt::DownArrow);
    m_contactsHeading->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_contactsHeading->setAutoRaise(false);
    m_contactsHeading->setFocusPolicy(Qt::NoFocus);
    m_contactsHeading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_contactsHeading->setFixedHeight(m_rowHeight);
    m_contactsHeading->setAutoFillBackground(true);
    m_contactsHeading->setBackgroundRole(QPalette::Midlight);
    QFont bold = m_contactsHeading->font();
    bold.setBold(true);
    m_contactsHeading->setFont(bold);
    // The heading toggles the group itself; m_contactsOpen starts true, which matches the down
    // arrow set above.
    connect(m_contactsHeading, &QToolButton::clicked, this, [this] { setContactsOpen(!contactsOpen()); });
    m_rows->layout()->addWidget(m_contactsHeading);
    m_inContacts = true;
}

bool EntryPanel::contactsOpen() const
{
    return m_contactsOpen;
}

void EntryPanel::setContactsOpen(bool open)
{
    m_contactsOpen = open;
    m_contactsHeading->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    for (QWidget *row : std::as_const(m_contactRows))
        row->setVisible(open);
}

void EntryPanel::focusRow(const QString &fieldName)
{
    if (QWidget *e = editor(fieldName)) {
        // An editor is hidden when its contact row is closed. Its parent is that row, so the group
        // is opened, for contact rows only, before the focus moves, since a hidden widget cannot
        // take the focus.
        if (!e->isVisible() && m_contactRows.contains(e->parentWidget()))
            setContactsOpen(true);
        e->setFocus(Qt::OtherFocusReason);
        ensureWidgetVisible(e);
    }
}

void EntryPanel::leave()
{
    // Nothing to do unless the table is in an edit; a deleted table leaves the QPointer null.
    if (!m_clienti || !m_clienti->isEditing())
        return;
    m_clienti->updateRecord();
    // Checked after updateRecord, so isModified reflects what was just written; a new entry that
    // is still unmodified is cancelled.
    if (m_clienti->state() == table::Table::State::Insert && !m_clienti->isModified())
        m_clienti->cancel();
}

void EntryPanel::updateFiscalCodeMark()
{
    if (!m_fiscalCode)
        return;
    const FiscalCode::Result r = FiscalCode::check(m_fiscalCode->text());
    // An empty code gives Verdict::Empty, so a blank field is never marked.
    const bool wrong = r.verdict == FiscalCode::Verdict::Invalid;
    QLabel *label = caption(QStringLiteral("CodiceFiscale"));
    // Skips repainting only when the code is right and already unmarked; a wrong code is always
    // repainted, since its problem text may have changed.
    if (wrong == m_fiscalCodeMarked && !wrong)
        return;
    m_fiscalCodeMarked = wrong;
    // Starts from the panel's palette, so a right code brings back the plain colours. Button
    // colours the caption, whose background role is Button, and Base colours the editor.
    QPalette p = palette();
    if (wrong) {
        p.setColor(QPalette::Base, QColor(0xFF, 0xE1, 0xDC));
        p.setColor(QPalette::Text, QColor(0xA0, 0x10, 0x10));
        p.setColor(QPalette::Button, QColor(0xFF, 0xE1, 0xDC));
    }
    m_fiscalCode->setPalette(p);
    label->setPalette(p);
    // The hint is empty for a right code, which clears both tooltips.
    const QString hint = wrong ? QStringLiteral("Codice fiscale da verificare: ") + r.problem : QString();
    m_fiscalCode->setToolTip(hint);
    label->setToolTip(hint);
}

} // namespace velmora::addressbook
