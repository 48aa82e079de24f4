#include "ui/TableGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace velmora::ui {

using table::Table;

TableGrid::TableGrid(Table *table, const QList<GridColumn> &columns, qreal designDpi, QWidget *parent)
    : QTableView(parent)
{
    m_model = new TableGridModel(table, columns, this);
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setAlternatingRowColors(false);

    const qreal dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const qreal scale = dpi / designDpi;
    const int rowHeight = fontMetrics().height() + 4;
    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(rowHeight);
    rows->setMinimumSectionSize(rowHeight);
    rows->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("\u25B6")) + 8);
    rows->setSectionsClickable(false);

    QHeaderView *titles = horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setSortIndicatorShown(false);
    titles->setStretchLastSection(false);
    for (int c = 0; c < columns.size(); ++c) {
        int width = columns.at(c).width;
        if (width <= 0) {
            // The field's default width: its size in average characters, as a grid sizes it.
            const int field = table->fieldIndex(columns.at(c).field);
            const int chars = field >= 0 && table->field(field).size > 0 ? table->field(field).size : 10;
            setColumnWidth(c, fontMetrics().averageCharWidth() * chars + 4);
        } else {
            setColumnWidth(c, qRound(width * scale));
        }
    }
    connect(titles, &QHeaderView::sectionClicked, this, &TableGrid::titleClicked);
    connect(m_model, &TableGridModel::refreshed, this, &TableGrid::followTable);
    connect(table, &Table::recordChanged, this, &TableGrid::followTable);
    followTable();
}

void TableGrid::setSortMarker(int column)
{
    QHeaderView *titles = horizontalHeader();
    titles->setSortIndicatorShown(column >= 0);
    titles->setSortIndicator(column, Qt::AscendingOrder);
}

int TableGrid::sortMarker() const
{
    return horizontalHeader()->isSortIndicatorShown() ? horizontalHeader()->sortIndicatorSection() : -1;
}

void TableGrid::setStretchShares(const QList<int> &shares)
{
    m_shares = shares;
    applyStretch();
}

QRect TableGrid::titleRect(int column) const
{
    const QHeaderView *titles = horizontalHeader();
    return QRect(titles->sectionViewportPosition(column), 0, titles->sectionSize(column), titles->height());
}

void TableGrid::followTable()
{
    if (m_following)
        return;
    // During a press the view selects the row under the pointer after the cursor has moved;
    // scrolling now would put another row there. The pressed row is brought into sight once
    // the click is over.
    selectCurrentRow(!m_pressing);
}

void TableGrid::selectCurrentRow(bool scroll)
{
    const int row = m_model->currentGridRow();
    m_following = true;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex index = m_model->index(row, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (scroll)
            scrollTo(index);
    }
    m_following = false;
}

void TableGrid::mousePressEvent(QMouseEvent *event)
{
    m_pressing = true;
    QTableView::mousePressEvent(event);
    m_pressing = false;
    // Whatever the press did (a move the table refused, a new entry dropped), the row
    // highlighted is the table's current one.
    const int row = m_model->currentGridRow();
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (currentIndex().row() != row || selected.size() != 1 || selected.constFirst().row() != row)
        selectCurrentRow(false);
}

void TableGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_following || !current.isValid() || (previous.isValid() && current.row() == previous.row()))
        return;
    const int entry = m_model->tableRow(current.row());
    Table *t = table();
    if (entry < 0 || !t || entry == t->recNo())
        return;
    m_following = true;
    if (entry < t->recordCount())
        t->moveTo(entry);
    m_following = false;
    // The move may have been refused (a value that does not read) or have dropped a new entry.
    followTable();
}

void TableGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TableGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    applyStretch();
}

void TableGrid::applyStretch()
{
    if (m_shares.isEmpty())
        return;
    int total = 0;
    for (int s : m_shares)
        total += s;
    if (total <= 0)
        return;
    const int room = viewport()->width();
    int used = 0;
    for (int c = 0; c < m_shares.size() && c < m_model->columnCount(); ++c) {
        const bool last = c == m_shares.size() - 1;
        const int w = last ? room - used : room * m_shares.at(c) / total;
        setColumnWidth(c, qMax(w, 10));
        used += w;
    }
}

} // namespace velmora::ui
