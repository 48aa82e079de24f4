#pragma once

#include <QTableView>

class QListWidget;
class QToolButton;

namespace velmora::batch {

class FilterHeader;

// The selection grid: the filter row under the titles, a title click orders the rows
// shown (never the copy), Enter moves to the next cell, typing in a read-only column
// searches it, rows can be made taller with the mouse, and the button in the corner
// drops down the list of columns to show, hide and reorder.
class SelectionGrid : public QTableView {
    Q_OBJECT
public:
    explicit SelectionGrid(QWidget *parent = nullptr);

    FilterHeader *filterHeader() const { return m_header; }
    QToolButton *columnsButton() const { return m_columnsButton; }
    // The drop-down's list: one checkable item per column, in shown order.
    QListWidget *columnList() const { return m_columnList; }
    // Call after the model is set: makes the filter boxes and fills the column list.
    void modelReady();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void updateGeometries() override;

private:
    void moveToNextCell();
    void fillColumnList();
    void applyColumnList();

    FilterHeader *m_header = nullptr;
    QToolButton *m_columnsButton = nullptr;
    QListWidget *m_columnList = nullptr;
    bool m_fillingList = false;
};

} // namespace velmora::batch
