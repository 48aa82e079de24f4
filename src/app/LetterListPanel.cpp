#include "app/LetterListPanel.h"

#include "table/FieldText.h"
#include "ui/TableGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velmora::app {

using letters::LetterListIndex;

LetterListPanel::LetterListPanel(letters::WorkingSet *letters, qreal designDpi, QWidget *parent)
    : QWidget(parent)
    , m_letters(letters)
    , m_index(letters)
{
    setObjectName(QStringLiteral("ElencoRaccomandate"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);

    auto *top = new QHBoxLayout;
    top->setSpacing(5);
    auto *caption = new QLabel(QStringLiteral("Cerca"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("CercaRaccomandata"));
    m_search->setPlaceholderText(QStringLiteral("numero, destinatario, comune o provincia"));
    m_search->setClearButtonEnabled(true);
    m_search->setToolTip(QStringLiteral("Mostra solo le raccomandate che contengono tutte le parole scritte"));
    caption->setBuddy(m_search);
    m_search->installEventFilter(this);
    m_shown = new QLabel(this);
    m_shown->setObjectName(QStringLiteral("RaccomandateMostrate"));
    top->addWidget(caption);
    top->addWidget(m_search, 1);
    top->addWidget(m_shown);
    v->addLayout(top);

    // Widths in pixels at the window's designed resolution.
    const QList<ui::GridColumn> columns = {
        {QStringLiteral("RecId"), QStringLiteral("N°"), 36},
        {QStringLiteral("NumRaccomandata"), QStringLiteral("N° Raccomandata"), 112},
        {QStringLiteral("Destinatario"), QStringLiteral("Destinatario"), 150},
        {QStringLiteral("Des_Comune"), QStringLiteral("Comune"), 100},
        {QStringLiteral("Des_Provincia"), QStringLiteral("Prov."), 38},
        {QString(), QStringLiteral("Servizi"), 120},
        {QString(), QStringLiteral("Importo"), 76},
    };
    m_grid = new ui::TableGrid(letters, columns, designDpi, this);
    m_grid->setObjectName(QStringLiteral("GrigliaRaccomandate"));
    m_grid->setFocusPolicy(Qt::StrongFocus);
    const int ar = letters->fieldIndex(QStringLiteral("AR"));
    const int insured = letters->fieldIndex(QStringLiteral("Assicurata"));
    const int insuredAmount = letters->fieldIndex(QStringLiteral("AssicurataEuro"));
    const int cash = letters->fieldIndex(QStringLiteral("Assegno"));
    const int cashAmount = letters->fieldIndex(QStringLiteral("AssegnoEuro"));
    m_grid->gridModel()->setComputedColumn(LetterListIndex::Services, [ar, insured, cash](const auto &valueOf) {
        return LetterListIndex::servicesText(valueOf(ar).toBool(), valueOf(insured).toBool(), valueOf(cash).toBool());
    });
    // The amount of the service the letter carries, in the currency format of the forms.
    const table::FieldDef amountField = letters->field(cashAmount);
    m_grid->gridModel()->setComputedColumn(
        LetterListIndex::Amount, [cash, cashAmount, insured, insuredAmount, amountField](const auto &valueOf) {
            const QVariant shown = LetterListIndex::amount(valueOf(cash).toBool(), valueOf(cashAmount),
                                                           valueOf(insured).toBool(), valueOf(insuredAmount));
            if (!shown.isValid() || shown.isNull())
                return QString();
            return table::FieldText::system().write(amountField, shown, table::FieldText::Form::Display);
        });
    // Every column in view, in these shares of the width; a cut text shows whole in its hint.
    m_grid->setStretchShares({28, 114, 128, 88, 30, 84, 72});
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(m_grid, 1);

    connect(m_grid, &ui::TableGrid::titleClicked, this, &LetterListPanel::sortByColumn);
    connect(m_search, &QLineEdit::textChanged, this, &LetterListPanel::applySearch);
    connect(m_grid->gridModel(), &ui::TableGridModel::refreshed, this, &LetterListPanel::updateShownCount);
    updateShownCount();
}

void LetterListPanel::sortByColumn(int column)
{
    Qt::SortOrder order = Qt::AscendingOrder;
    if (column == m_index.sortColumn() && m_index.sortOrder() == Qt::AscendingOrder)
        order = Qt::DescendingOrder;
    else if (column == LetterListIndex::RecordId && m_index.sortColumn() < 0)
        order = Qt::DescendingOrder; // the set's own order is already "N°" ascending
    // "N°" ascending is the set's own order: the new letter being typed shows in it.
    const bool ownOrder = column == LetterListIndex::RecordId && order == Qt::AscendingOrder;
    m_index.setSort(ownOrder ? -1 : column, order);
    QHeaderView *titles = m_grid->horizontalHeader();
    titles->setSortIndicatorShown(true);
    titles->setSortIndicator(column, order);
    rebuildRows();
}

void LetterListPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_index.prepareSearch();
}

bool LetterListPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+E, the window's key that hides this list, is not the search box's end of line
    // (its meaning on X11): End does that.
    if (watched == m_search && event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (key->key() == Qt::Key_E && key->modifiers() == Qt::ControlModifier) {
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LetterListPanel::applySearch()
{
    m_index.setSearch(m_search->text());
    rebuildRows();
}

void LetterListPanel::rebuildRows()
{
    if (m_index.showsAll())
        m_grid->gridModel()->setRowSubset({});
    else
        m_grid->gridModel()->setRowSubset([this] { return m_index.rows(); });
}

void LetterListPanel::updateShownCount()
{
    if (m_index.search().trimmed().isEmpty()) {
        m_shown->clear();
        return;
    }
    m_shown->setText(QStringLiteral("%1 di %2").arg(m_grid->gridModel()->rowCount()).arg(m_letters->recordCount()));
}

} // namespace velmora::app
