#pragma once

#include "addressbook/ClientiImport.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace velmora::addressbook {

// The panel under the entry list where the clerk tells in which spreadsheet column each
// field stands: thirteen boxes of column letters, the first data row, "Azzera anagrafiche"
// and "Chiudi".
class ColumnPanel : public QWidget {
    Q_OBJECT
public:
    ColumnPanel(qreal scale, QWidget *parent = nullptr);

    // The box of a field, in the order of ClientiImport::boxes().
    QLineEdit *box(int index) const { return m_boxes.at(index); }
    QLineEdit *box(const QString &objectName) const;
    QSpinBox *firstRowBox() const { return m_firstRow; }
    QCheckBox *emptyFirstBox() const { return m_emptyFirst; }
    QPushButton *closeButton() const { return m_close; }

    // One line per non-empty box, in the boxes' order; named by the box's label.
    QList<ImportColumn> mapping() const;
    int firstRow() const;
    bool emptyFirst() const;

private:
    QList<QLineEdit *> m_boxes;
    QSpinBox *m_firstRow = nullptr;
    QCheckBox *m_emptyFirst = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace velmora::addressbook
