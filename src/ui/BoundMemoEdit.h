#pragma once

#include "table/Table.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace velmora::ui {

// A multi-line text bound to one memo field. As with BoundLineEdit, typed text stays
// in the editor until the focus leaves it or the table asks for it; the first keystroke
// puts the table into editing. Enter starts a new line.
class BoundMemoEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    BoundMemoEdit(table::Table *table, const QString &fieldName, QWidget *parent = nullptr);
    ~BoundMemoEdit() override;

    bool isDirty() const { return m_dirty; }
    bool flush();
    void reload();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void ensureEditing();

    QPointer<table::Table> m_table;
    int m_field = -1;
    int m_flushId = 0;
    bool m_dirty = false;
    bool m_loading = false;
};

} // namespace velmora::ui
