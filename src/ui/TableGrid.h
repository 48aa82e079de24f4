#pragma once

#include "ui/TableGridModel.h"

#include <QTableView>

namespace velmora::ui {

// A read-only grid over a table: one row per entry, the current row follows the
// table's cursor and moving in the grid moves the cursor. Titles act as buttons
// (titleClicked) and one of them can carry the sort marker; typing letters searches
// the focused column for a row that begins with them.
class TableGrid : public QTableView {
    Q_OBJECT
public:
    // Widths are in pixels at `designDpi` and follow the screen's resolution.
    TableGrid(table::Table *table, const QList<GridColumn> &columns, qreal designDpi, QWidget *parent = nullptr);

    TableGridModel *gridModel() const { return m_model; }
    table::Table *table() const { return m_model->table(); }
    // The sort marker on a column's title, or none (-1).
    void setSortMarker(int column);
    int sortMarker() const;
    // Column widths stretched to fill the grid in these proportions.
    void setStretchShares(const QList<int> &shares);
    // The rectangle of a column's title, for tests and tools that click it.
    QRect titleRect(int column) const;
    // Puts the current row on the table's current entry.
    void followTable();

signals:
    void titleClicked(int column);
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyStretch();
    void selectCurrentRow(bool scroll);

    TableGridModel *m_model = nullptr;
    QList<int> m_shares;
    bool m_following = false;
    bool m_pressing = false; // a mouse press is being handled: the rows must not move
};

} // namespace velmora::ui
