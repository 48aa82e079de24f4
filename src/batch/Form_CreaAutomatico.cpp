/*
 * A dialog that creates letters in bulk. On the left, a grid shows the SelectionCopy of the
 * address book through a sort proxy, with tick buttons, a filter row and a typed filter
 * expression. On the right, the book's entries choose the sender, and checkboxes, a date and a
 * post office fill the BatchOptions. The copy is built from the book when the dialog is first
 * shown or activated, and it is kept while the dialog is only hidden. Button3 gathers the options,
 * runs createLetters with a progress callback, reports the count and closes with accept().
 */
#include "batch/Form_CreaAutomatico.h"

#include "settings/WindowStorage.h"

#include "batch/BatchCreation.h"
#include "batch/FilterHeader.h"
#include "batch/GridFilter.h"
#include "batch/SelectionGrid.h"
#include "batch/SelectionGridModel.h"
#include "batch/ShippingDateEdit.h"
#include "letters/WorkingSet.h"
#include "table/Table.h"
#include "ui/Prompts.h"
#include "ui/TableGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

namespace velmora::batch {

// Within this file it is only read and reset, by the destructor.
TFormCreaAutomatico *FormCreaAutomatico = nullptr;

namespace {

// The sizes below are given in pixels at this density and scaled to the dialog's logical DPI.
constexpr int kDesignDpi = 106;
constexpr int kDefaultColumnWidth = 80;

int scaled(int designPixels, qreal dpi)
{
    // Example: 884 design pixels at 96 dpi give qRound(884 × 96 / 106) = qRound(800.6) = 801.
    return qRound(designPixels * dpi / kDesignDpi);
}

} // namespace

QSize TFormCreaAutomatico::designedSize(qreal logicalDpi)
{
    // At 106 dpi this is exactly 884 × 569.
    return {scaled(884, logicalDpi), scaled(569, logicalDpi)};
}

TFormCreaAutomatico::TFormCreaAutomatico(table::Table &book, letters::WorkingSet &letters, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_book(book)
    , m_letters(letters)
    , m_copy(this)
{
    setObjectName(QStringLiteral("FormCreaAutomatico"));
    setWindowTitle(QStringLiteral("Creazione automatico bollettini"));
    // Modal, so the main window takes no input while letters are picked and created.
    setModal(true);
    SelectionCopy::setCurrent(&m_copy);

    auto *top = new QHBoxLayout;
    top->addWidget(buildLeft(), 1);
    top->addWidget(buildRight());

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(makeButton(QStringLiteral("Button3"),
                                 QStringLiteral("Crea Raccomandate dagli esecutori selezionati"), QString()));
    bottom->addWidget(makeCheck(QStringLiteral("CheckImportoEsecutori"),
                                QStringLiteral("Inserisce l'importo dall'anagrafica degli esecutori")));
    // Shows the progress text during a pass and is cleared when the pass ends.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statoCreazione"));
    bottom->addWidget(m_status, 1);
    bottom->addWidget(makeButton(QStringLiteral("Button4"), QStringLiteral("Chiudi"), QString()));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    // Button1 and Button2 are made in buildLeft, and Button3 and Button4 above. button() finds
    // them by object name in m_buttons, so every name must come from makeButton before these
    // connects run.
    connect(button(QStringLiteral("Button1")), &QPushButton::clicked, this, &TFormCreaAutomatico::Button1Click);
    connect(button(QStringLiteral("Button2")), &QPushButton::clicked, this, &TFormCreaAutomatico::Button2Click);
    connect(button(QStringLiteral("Button3")), &QPushButton::clicked, this, &TFormCreaAutomatico::Button3Click);
    connect(button(QStringLiteral("Button4")), &QPushButton::clicked, this, &TFormCreaAutomatico::Button4Click);
    // No button is auto-default, so Enter in the filter box or the grid never presses "Crea" or
    // "Chiudi" by accident.
    for (QPushButton *b : std::as_const(m_buttons))
        b->setAutoDefault(false);

    // Uses the dialog's logical DPI, the same value buildLeft and buildRight use for their widths.
    const qreal dpi = logicalDpiY();
    resize(designedSize(dpi));
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    // The post office and the window's place come back at the next showing; with no
    // place kept (or another pixels per inch) the window stays centred.
    new settings::WindowStorage(this, QStringLiteral("TFormCreaAutomatico"), {settings::storedText(m_postOffice)},
                                true);
}

TFormCreaAutomatico::~TFormCreaAutomatico()
{
    if (FormCreaAutomatico == this)
        FormCreaAutomatico = nullptr;
}

QPushButton *TFormCreaAutomatico::makeButton(const QString &name, const QString &caption, const QString &hint)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    // Buttons are kept by object name. A second makeButton with the same name would replace the
    // earlier entry in the map.
    m_buttons.insert(name, b);
    return b;
}

QCheckBox *TFormCreaAutomatico::makeCheck(const QString &name, const QString &caption)
{
    auto *c = new QCheckBox(caption, this);
    c->setObjectName(name);
    m_checks.insert(name, c);
    return c;
}

QWidget *TFormCreaAutomatico::buildLeft()
{
    const qreal dpi = logicalDpiY();
    auto *left = new QWidget(this);
    auto *layout = new QVBoxLayout(left);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(makeButton(QStringLiteral("Button1"), QStringLiteral("Seleziona (tutti)"),
                                  QStringLiteral("Seleziona tutti gli esecutori filtrati")));
    buttons->addWidget(makeButton(QStringLiteral("Button2"), QStringLiteral("Deseleziona (tutti)"),
                                  QStringLiteral("Deseleziona tutti gli esecutori filtrati")));
    m_progress = new QProgressBar(left);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    buttons->addWidget(m_progress, 1);
    layout->addLayout(buttons);

    // The model reads the copy directly, while the proxy sorts what is shown. Grid rows must be
    // mapped through m_order before they reach the model, as Seleziona does.
    m_model = new SelectionGridModel(&m_copy, SelectionGridModel::batchColumns(), this);
    m_order = new QSortFilterProxyModel(this);
    m_order->setSourceModel(m_model);
    m_order->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_grid = new SelectionGrid(left);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setModel(m_order);
    // A title click orders what the grid shows; the copy keeps its own order.
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_grid->setSortingEnabled(true);
    m_grid->modelReady();
    const QList<SelectionGridModel::Column> &columns = m_model->columns();
    // The designed widths, never narrower than the title.
    const QFontMetrics titleFont(m_grid->horizontalHeader()->font());
    // Example: a 150-pixel design column at 96 dpi becomes 136, unless the title's width plus 16
    // pixels of padding is larger. A width of 0 falls back to 80.
    for (int i = 0; i < columns.size(); ++i)
        m_grid->setColumnWidth(i,
                               qMax(scaled(columns.at(i).width > 0 ? columns.at(i).width : kDefaultColumnWidth, dpi),
                                    titleFont.horizontalAdvance(columns.at(i).title) + 16));
    layout->addWidget(m_grid, 1);
    // Any edit in a row box rebuilds the whole expression from every box, in filterRowEdited.
    connect(m_grid->filterHeader(), &FilterHeader::filterEdited, this, &TFormCreaAutomatico::filterRowEdited);
    connect(m_model, &SelectionGridModel::refused, this,
            [this](const QString &message) { ui::Prompts::current().error(this, message); });

    // The filter box: the grid's filter as an expression, which can also be typed.
    auto *box = new QHBoxLayout;
    m_filterSwitch = new QCheckBox(QStringLiteral("Filtro:"), left);
    m_filterSwitch->setObjectName(QStringLiteral("filtroAttivo"));
    m_filterSwitch->setToolTip(QStringLiteral("Attiva o disattiva il filtro"));
    m_filterBox = new QLineEdit(left);
    m_filterBox->setObjectName(QStringLiteral("casellaFiltro"));
    m_filterBox->setPlaceholderText(QStringLiteral("Nessun filtro (es. Citta LIKE '%roma%' AND Provincia = 'RM')"));
    m_filterBox->setToolTip(QStringLiteral("Scrivi un'espressione di filtro e premi Invio"));
    auto *clear = new QPushButton(QStringLiteral("Cancella filtro"), left);
    clear->setObjectName(QStringLiteral("cancellaFiltro"));
    clear->setAutoDefault(false);
    box->addWidget(m_filterSwitch);
    box->addWidget(m_filterBox, 1);
    box->addWidget(clear);
    layout->addLayout(box);
    connect(m_filterBox, &QLineEdit::returnPressed, this, &TFormCreaAutomatico::filterBoxEdited);
    // Unchecking sends an empty filter, and checking applies the box's text. The switch is then
    // set from the table's actual state, so it shows whether a filter really holds, whatever was
    // clicked.
    connect(m_filterSwitch, &QCheckBox::clicked, this, [this](bool on) {
        const table::TableError e = m_copy.setGridFilter(on ? m_filterBox->text() : QString());
        if (e)
            ui::Prompts::current().error(this, e.message);
        m_filterSwitch->setChecked(m_copy.table().isFiltered());
    });
    connect(clear, &QPushButton::clicked, this, &TFormCreaAutomatico::clearFilter);
    return left;
}

QWidget *TFormCreaAutomatico::buildRight()
{
    const qreal dpi = logicalDpiY();
    auto *right = new QWidget(this);
    // Wide enough for both "Tipo Spedizione" groups side by side.
    right->setFixedWidth(scaled(300, dpi));
    auto *layout = new QVBoxLayout(right);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *note =
        new QLabel(QStringLiteral("Seleziona il Mittente che verrà memorizzato in tutte le raccomandate"), right);
    note->setObjectName(QStringLiteral("Label1"));
    note->setWordWrap(true);
    note->setFrameShape(QFrame::StyledPanel);
    note->setMargin(4);
    // Same point size as the label's default font; only the family changes.
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSizeF(note->font().pointSizeF());
    note->setFont(verdana);
    layout->addWidget(note);

    m_senders = new ui::TableGrid(&m_book, {{QStringLiteral("Descrizione"), QStringLiteral("Descrizione"), 200}},
                                  kDesignDpi, right);
    m_senders->setObjectName(QStringLiteral("cxGrid2"));
    m_senders->setStretchShares({1});
    // The sender is whichever book entry is current when "Crea" is pressed, so Enter here changes
    // the sender. The check keeps next() from being called at the upper bound.
    connect(m_senders, &ui::TableGrid::enterPressed, this, [this] {
        if (m_book.recNo() < m_book.recordCount() - 1)
            m_book.next();
    });
    layout->addWidget(m_senders, 1);

    auto *groups = new QHBoxLayout;
    auto group = [this, right](const QString &name, const QStringList &checks) {
        auto *g = new QGroupBox(QStringLiteral("Tipo Spedizione"), right);
        g->setObjectName(name);
        auto *v = new QVBoxLayout(g);
        for (const QString &c : checks) {
            // The caption is chosen by the check's object name. Any name not listed gets
            // "Assicurata".
            const QString caption = c == QLatin1String("CheckViaAerea") ? QStringLiteral("Via Aerea")
                : c == QLatin1String("CheckAR")                         ? QStringLiteral("A.R.")
                : c == QLatin1String("CheckAssegno")                    ? QStringLiteral("Assegno")
                : c == QLatin1String("CheckRaccomandata")               ? QStringLiteral("Raccomandata")
                : c == QLatin1String("CheckPacco")                      ? QStringLiteral("Pacco")
                                                                        : QStringLiteral("Assicurata");
            v->addWidget(makeCheck(c, caption));
        }
        return g;
    };
    groups->addWidget(
        group(QStringLiteral("GroupBox1"),
              {QStringLiteral("CheckViaAerea"), QStringLiteral("CheckAR"), QStringLiteral("CheckAssegno")}));
    groups->addWidget(
        group(QStringLiteral("GroupBox2"),
              {QStringLiteral("CheckRaccomandata"), QStringLiteral("CheckPacco"), QStringLiteral("CheckAssicurata")}));
    layout->addLayout(groups);

    auto *dates = new QGridLayout;
    auto *dateLabel = new QLabel(QStringLiteral("Data spedizione"), right);
    auto *officeLabel = new QLabel(QStringLiteral("Ufficio postale di"), right);
    m_date = new ShippingDateEdit(right);
    m_date->setObjectName(QStringLiteral("PDJDataSpedizione"));
    // Today, not a date fixed long ago: every letter of the batch carries it.
    m_date->setDate(QDate::currentDate());
    m_postOffice = new QLineEdit(right);
    m_postOffice->setObjectName(QStringLiteral("PDJUfficio"));
    // Caps the post office text, which is copied into every letter of the pass.
    m_postOffice->setMaxLength(50);
    dateLabel->setBuddy(m_date);
    officeLabel->setBuddy(m_postOffice);
    dates->addWidget(dateLabel, 0, 0);
    dates->addWidget(officeLabel, 0, 1);
    dates->addWidget(m_date, 1, 0);
    dates->addWidget(m_postOffice, 1, 1);
    layout->addLayout(dates);
    return right;
}

void TFormCreaAutomatico::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TFormCreaAutomatico::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Every reactivation calls FormActivate too, which returns at once while the copy is open.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TFormCreaAutomatico::FormActivate()
{
    // Building only while the copy is closed keeps the ticks and filter from earlier showings. It
    // also makes showing and reactivating cheap after the first build.
    if (m_copy.isOpen())
        return;
    const int count = m_book.recordCount();
    // At least 1, because a maximum of 0 would turn the bar into a busy indicator when the book is
    // empty.
    m_progress->setMaximum(qMax(count, 1));
    m_progress->setValue(0);
    m_copy.build(m_book, [this](int percent) { showCopyProgress(percent); });
    // The grid's filter, if the clerk typed one before the copy was closed, still holds.
    if (!m_filterBox->text().isEmpty() && m_filterSwitch->isChecked())
        m_copy.setGridFilter(m_filterBox->text());
    m_progress->hide();
    m_builtOnce = true;
}

void TFormCreaAutomatico::showCopyProgress(int percent)
{
    // The percent is mapped onto the record-count range: with 2,000 records and 35 percent, the
    // value is 700. The qint64 product keeps large counts from overflowing int.
    m_progress->setValue(int(qint64(m_progress->maximum()) * percent / 100));
}

void TFormCreaAutomatico::filterRowEdited()
{
    QList<ColumnFilter> cells;
    const QStringList texts = m_grid->filterHeader()->texts();
    const table::Table &copy = m_copy.table();
    // Boxes and columns are paired by logical index. A column whose field the copy's table lacks
    // adds no condition.
    for (int i = 0; i < texts.size() && i < m_model->columns().size(); ++i) {
        const int field = copy.fieldIndex(m_model->columns().at(i).field);
        if (field >= 0)
            cells.append({copy.field(field), texts.at(i)});
    }
    // The expression built from the row is also written into the filter box, so both filter inputs
    // show the same filter.
    const QString expression = filterExpression(cells);
    m_filterBox->setText(expression);
    applyFilter(expression);
}

void TFormCreaAutomatico::filterBoxEdited()
{
    // A typed expression replaces the row's conditions. The row boxes are emptied silently, so
    // filterRowEdited does not run and overwrite the typed text.
    m_grid->filterHeader()->clearTexts();
    applyFilter(m_filterBox->text());
}

void TFormCreaAutomatico::applyFilter(const QString &expression)
{
    const table::TableError e = m_copy.setGridFilter(expression);
    // The switch follows the table's real state, not the request, and it is set before any error
    // box opens.
    m_filterSwitch->setChecked(m_copy.table().isFiltered());
    if (e)
        ui::Prompts::current().error(this, QStringLiteral("Filtro non valido: ") + e.message);
}

void TFormCreaAutomatico::clearFilter()
{
    m_grid->filterHeader()->clearTexts();
    // Clearing the box sends no returnPressed, so only the applyFilter call below sets the empty
    // filter.
    m_filterBox->clear();
    applyFilter(QString());
}

void TFormCreaAutomatico::keyPressEvent(QKeyEvent *event)
{
    // Esc must not cost the clerk the ticks by surprise: in the filter box it clears the
    // filter (a box of the filter row clears itself), anywhere else it is "Chiudi".
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepted here so Esc never reaches QDialog's own handling, which would reject without
        // this choice.
        event->accept();
        if (focusWidget() == m_filterBox)
            clearFilter();
        else
            Button4Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormCreaAutomatico::Button4Click()
{
    // Hidden, not destroyed: the close handler does nothing further and the copy stays
    // as it is.
    reject();
}

void TFormCreaAutomatico::Seleziona(bool value)
{
    m_copy.setTickOnShown(value);
    // After ticking, the grid's current row follows the copy's current record, mapped from the
    // model row to the sorted view row. A record with no grid row (row < 0) leaves the current
    // index where it was.
    const int row = m_model->gridRow(m_copy.table().recNo());
    if (row >= 0)
        m_grid->setCurrentIndex(m_order->mapFromSource(m_model->index(row, 0)));
}

void TFormCreaAutomatico::Button1Click()
{
    Seleziona(true);
}

void TFormCreaAutomatico::Button2Click()
{
    Seleziona(false);
}

BatchOptions TFormCreaAutomatico::options() const
{
    BatchOptions o;
    // Each check is looked up by the object name it got in makeCheck. A name never made would give
    // no widget here.
    o.viaAerea = check(QStringLiteral("CheckViaAerea"))->isChecked();
    o.ar = check(QStringLiteral("CheckAR"))->isChecked();
    o.assegno = check(QStringLiteral("CheckAssegno"))->isChecked();
    o.raccomandata = check(QStringLiteral("CheckRaccomandata"))->isChecked();
    o.pacco = check(QStringLiteral("CheckPacco"))->isChecked();
    o.assicurata = check(QStringLiteral("CheckAssicurata"))->isChecked();
    o.shippingDate = m_date->date();
    o.postOffice = m_postOffice->text();
    o.amountFromBook = check(QStringLiteral("CheckImportoEsecutori"))->isChecked();
    return o;
}

void TFormCreaAutomatico::Button3Click()
{
    // A value still being typed in the grid or the date goes in first.
    if (QWidget *editor = m_grid->indexWidget(m_grid->currentIndex()))
        editor->clearFocus();
    // When takeTypedText() returns false, no letter is made and the dialog stays open.
    if (!m_date->takeTypedText())
        return;
    // The wait cursor stays until createLetters returns. The progress callback only repaints, and
    // it does not restore the cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int count = createLetters(m_book, m_copy, m_letters, options(), [this](int done, int total) {
        // A long pass keeps the window painted; the clerk's input waits until the end.
        m_status->setText(QStringLiteral("Creazione raccomandate: %1 di %2").arg(done).arg(total));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // The progress text is removed before the count is reported.
    m_status->clear();
    QApplication::restoreOverrideCursor();
    ui::Prompts::current().information(this, createdMessage(count));
    // accept() hides the dialog just as reject() does, so the built copy and its ticks stay for
    // the next showing.
    accept();
}

} // namespace velmora::batch
