#pragma once

#include "letters/LetterListIndex.h"
#include "letters/WorkingSet.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace velmora::ui {
class TableGrid;
}

namespace velmora::app {

// The set at a glance: one row per letter of the working set (no copy: the grid reads the
// set), sortable by clicking a title, narrowed by a search box. Choosing a row makes that
// letter current; the row follows the current letter when the navigator moves.
class LetterListPanel : public QWidget {
    Q_OBJECT
public:
    LetterListPanel(letters::WorkingSet *letters, qreal designDpi, QWidget *parent = nullptr);

    ui::TableGrid *grid() const { return m_grid; }
    QLineEdit *searchBox() const { return m_search; }
    QLabel *shownCount() const { return m_shown; }
    letters::LetterListIndex &index() { return m_index; }

    // A title click sorts by that column; a second click on it turns the order round; the
    // first column ascending is the set's own order.
    void sortByColumn(int column);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applySearch();
    void rebuildRows();
    void updateShownCount();

    letters::WorkingSet *m_letters;
    letters::LetterListIndex m_index;
    ui::TableGrid *m_grid = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_shown = nullptr;
};

} // namespace velmora::app
