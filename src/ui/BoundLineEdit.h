#pragma once

#include "table/FieldText.h"
#include "table/Table.h"

#include <QLineEdit>
#include <QPointer>

class QLabel;
class QTimer;

namespace velmora::ui {

// A line edit bound to one field of a table. Typed text stays in the edit until
// the focus leaves it, Enter is pressed or the table asks for it (a store or a
// move); Esc puts back the field's value. The first keystroke puts the table into
// editing, or starts a new entry when the table is empty.
class BoundLineEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class Kind { Text, Amount, Date };

    BoundLineEdit(table::Table *table, const QString &fieldName, QWidget *parent = nullptr);
    ~BoundLineEdit() override;

    table::Table *table() const { return m_table; }
    int fieldIndex() const { return m_field; }
    QString fieldName() const;

    // Typed letters become capitals.
    void setUppercase(bool on) { m_uppercase = on; }
    // At most this many characters can be typed (0: the field's size). Values set
    // by the program are shown whole.
    void setTypingLimit(int chars) { m_typingLimit = chars; }
    int typingLimit() const;
    // Amounts: only digits, '+', '-', the decimal separator and '.' can be typed (the
    // keypad's decimal key types the decimal separator); shown in the currency format
    // while not focused. Dates: digits and '/', '-', '.'. A refused key beeps and a note
    // under the box says why (refusalNote()), so nothing typed goes missing unnoticed.
    void setKind(Kind kind);
    Kind kind() const { return m_kind; }

    // True while typed text has not been handed to the table.
    bool isDirty() const { return m_dirty; }
    // The typed text read as the field's type, without handing it over or showing errors.
    table::FieldValue typedValue() const;
    // Hands the typed text to the table; false (with the error shown) when it
    // cannot be read as the field's type.
    bool flush();
    // Shows the field's value again, dropping typed text.
    void reload();

    // The note shown under the box when a key was refused; null until the first refusal.
    QLabel *refusalNote() const { return m_refusalNote; }

signals:
    // Enter was pressed and the text was taken: the form moves to the next control.
    void enterPressed();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    // The typed text in the form the field is read from ("dd/MM/yyyy" for a date).
    virtual QString typedForField(const QString &typed) const { return typed; }

private:
    void ensureEditing();
    // Shows a conversion error and leaves the text selected in the box.
    void report(const QString &message);
    void showValue();
    QString displayText(bool forEditing) const;
    // Why the typed (or pasted) text cannot go into the box, in Italian; empty when it can.
    QString refusal(const QString &typed, bool pasted = false) const;
    // Beeps and shows the reason under the box for a few seconds.
    void refuse(const QString &reason);
    void hideRefusalNote();
    // The text a key types into this box: the keypad's decimal key types the
    // decimal separator into an amount, whatever the layout gives it.
    QString typedByKey(const QKeyEvent *event) const;

    QPointer<table::Table> m_table;
    QLabel *m_refusalNote = nullptr; // a child of the box
    QTimer *m_refusalTimer = nullptr;
    int m_field = -1;
    int m_flushId = 0;
    Kind m_kind = Kind::Text;
    bool m_uppercase = false;
    int m_typingLimit = 0;
    bool m_dirty = false;
    bool m_loading = false;
    bool m_reporting = false;
};

} // namespace velmora::ui
