#pragma once

#include <QHeaderView>
#include <QList>

class QLineEdit;

namespace velmora::batch {

// A column header with the filter row under its titles: one box per column, placed
// under its section wherever the section is moved, resized or scrolled. Esc in a box
// empties it (the filter changes); it never reaches the window, which it would close.
class FilterHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit FilterHeader(QWidget *parent = nullptr);

    // One box per column of the model; call after the model is set.
    void makeFilterBoxes();
    QLineEdit *filterBox(int logical) const { return m_boxes.value(logical); }
    // The typed texts, by logical column.
    QStringList texts() const;
    // Empties every box without reporting a change.
    void clearTexts();

    QSize sizeHint() const override;

signals:
    // A box's text changed by typing.
    void filterEdited();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logical) const override;
    bool viewportEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int titleHeight() const;
    void placeBoxes();

    QList<QLineEdit *> m_boxes;
};

} // namespace velmora::batch
