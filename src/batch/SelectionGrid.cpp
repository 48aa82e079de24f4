/*
 * Shows the selection copy as an editable grid. It has filter boxes in the header, a delegate that
 * draws tick cells as centred boxes, and a corner drop-down where the clerk shows, hides and
 * reorders columns. modelReady must be called after a model is set, so that the filter boxes and
 * the column list match the model's columns. fillColumnList builds the drop-down from the header,
 * and applyColumnList writes the drop-down back to the header. The m_fillingList flag stops the
 * list's own change signals from applying a half-built list while it is being filled.
 */
#include "batch/SelectionGrid.h"

#include "batch/FilterHeader.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QWidgetAction>

namespace velmora::batch {

namespace {

// Tick cells: the box drawn in the middle of the cell, a click anywhere in the cell or
// the space bar turns it over.
class TickDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Cells without a check state, such as text cells, are painted by the default delegate.
        const QVariant state = index.data(Qt::CheckStateRole);
        if (!state.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        // The indicator's size, asked while the option still says it has one.
        const QRect indicator =
            style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &background, option.widget);
        // The box is copied before the indicator flag and the text are removed from the
        // background, so the box keeps the full style of the item.
        QStyleOptionViewItem box = background;
        background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        background.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

        box.rect = QRect(QPoint(0, 0), indicator.size());
        box.rect.moveCenter(option.rect.center());
        box.state &= ~(QStyle::State_On | QStyle::State_Off);
        // Only Qt::Checked draws as ticked; a partially checked state draws as an empty box.
        box.state |= state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const QVariant state = index.data(Qt::CheckStateRole);
        // Cells that have no check state or cannot be checked keep the default editing behaviour.
        if (!state.isValid() || !(index.flags() & Qt::ItemIsUserCheckable))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        bool toggle = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            return true; // its two clicks turn the box over twice, as anywhere else
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        }
        // Returning false lets the view handle the event, so other keys can still start editing
        // through the edit triggers.
        if (!toggle)
            return false;
        // Any state other than Checked flips to Checked, so a partially checked cell becomes
        // ticked.
        return model->setData(index, state.toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};

} // namespace

SelectionGrid::SelectionGrid(QWidget *parent)
    : QTableView(parent)
{
    m_header = new FilterHeader(this);
    setHorizontalHeader(m_header);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setAlternatingRowColors(true);
    setItemDelegate(new TickDelegate(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // This fixed width matches the 16-pixel minimum that updateGeometries uses for the corner
    // button.
    verticalHeader()->setFixedWidth(16);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() / 2);

    m_columnsButton = new QToolButton(this);
    m_columnsButton->setObjectName(QStringLiteral("colonneButton"));
    m_columnsButton->setArrowType(Qt::DownArrow);
    m_columnsButton->setAutoRaise(true);
    m_columnsButton->setToolTip(QStringLiteral("Mostra, nasconde e riordina le colonne"));
    m_columnsButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_columnsButton);
    m_columnList = new QListWidget(menu);
    m_columnList->setObjectName(QStringLiteral("elencoColonne"));
    // InternalMove lets the clerk drag entries inside the list to reorder them. The move is
    // reported through rowsMoved, which applies the new order.
    m_columnList->setDragDropMode(QAbstractItemView::InternalMove);
    m_columnList->setDefaultDropAction(Qt::MoveAction);
    auto *holder = new QWidgetAction(menu);
    holder->setDefaultWidget(m_columnList);
    menu->addAction(holder);
    m_columnsButton->setMenu(menu);
    // The list is rebuilt each time the menu opens, so it shows any column moves made directly in
    // the header since the last time.
    connect(menu, &QMenu::aboutToShow, this, &SelectionGrid::fillColumnList);
    connect(m_columnList, &QListWidget::itemChanged, this, &SelectionGrid::applyColumnList);
    connect(m_columnList->model(), &QAbstractItemModel::rowsMoved, this, &SelectionGrid::applyColumnList);
}

void SelectionGrid::modelReady()
{
    m_header->makeFilterBoxes();
    fillColumnList();
}

void SelectionGrid::fillColumnList()
{
    if (!model())
        return;
    m_fillingList = true;
    m_columnList->clear();
    // The header is walked in visual order, so the list's order is the on-screen order. The
    // logical index is stored on each item so the list can be mapped back to columns.
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        auto *item = new QListWidgetItem(model()->headerData(logical, Qt::Horizontal).toString(), m_columnList);
        item->setData(Qt::UserRole, logical);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(isColumnHidden(logical) ? Qt::Unchecked : Qt::Checked);
    }
    // At most four columns in sight at once; the rest scroll.
    const int rowHeight =
        m_columnList->sizeHintForRow(0) > 0 ? m_columnList->sizeHintForRow(0) : fontMetrics().height() + 4;
    m_columnList->setFixedHeight(rowHeight * 4 + 2 * m_columnList->frameWidth());
    m_columnList->setMinimumWidth(m_columnList->sizeHintForColumn(0) + 40);
    m_fillingList = false;
}

void SelectionGrid::applyColumnList()
{
    if (m_fillingList)
        return;
    // Entry i is placed at visual position i. Earlier positions are already settled, so each move
    // only shifts later columns. For example, with list C,A,B and header A,B,C, C moves from 2 to
    // 0, after which A and B are already in place.
    for (int i = 0; i < m_columnList->count(); ++i) {
        const QListWidgetItem *item = m_columnList->item(i);
        const int logical = item->data(Qt::UserRole).toInt();
        setColumnHidden(logical, item->checkState() != Qt::Checked);
        const int from = m_header->visualIndex(logical);
        if (from != i)
            m_header->moveSection(from, i);
    }
}

void SelectionGrid::keyPressEvent(QKeyEvent *event)
{
    // Outside an editor, Enter moves on to the next cell like Tab instead of getting the view's
    // default handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        moveToNextCell();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void SelectionGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter in an editor stores the value and moves on, as Enter does elsewhere in the grid.
    QTableView::closeEditor(editor,
                            hint == QAbstractItemDelegate::SubmitModelCache ? QAbstractItemDelegate::NoHint : hint);
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        moveToNextCell();
}

void SelectionGrid::moveToNextCell()
{
    // MoveNext goes to the next column and then wraps to the next row. An invalid index at the
    // grid's end leaves the current cell unchanged.
    const QModelIndex next = moveCursor(QAbstractItemView::MoveNext, Qt::NoModifier);
    if (next.isValid())
        setCurrentIndex(next);
}

void SelectionGrid::updateGeometries()
{
    // The base layout runs first so that the header sizes read below are up to date. raise then
    // keeps the button above the headers it overlaps.
    QTableView::updateGeometries();
    // The drop-down sits in the corner above the row indicators.
    const int w = qMax(verticalHeader()->width(), 16);
    const int h = horizontalHeader()->height();
    m_columnsButton->setGeometry(frameWidth(), frameWidth(), w, h);
    m_columnsButton->raise();
}

} // namespace velmora::batch
