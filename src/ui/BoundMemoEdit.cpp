/*
 * Keeps a plain-text editor in step with one table field. reload() copies the field's text in.
 * Keystrokes, pastes and drops put the table into editing first. flush() writes the text back when
 * the focus leaves or when the table calls the flush registered here. m_loading marks text set by
 * the program, so textChanged sets m_dirty only for the clerk's edits. While m_dirty is set, a
 * change of the field in the table does not overwrite unsaved typing.
 */
#include "ui/BoundMemoEdit.h"

#include <QKeyEvent>

namespace velmora::ui {

using table::Table;

BoundMemoEdit::BoundMemoEdit(Table *table, const QString &fieldName, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_table(table)
    , m_field(table->fieldIndex(fieldName))
{
    Q_ASSERT(m_field >= 0);
    setTabChangesFocus(true);
    // The registration is removed in the destructor; the QPointer is null there if the table went
    // first, so no removal is attempted then.
    m_flushId = table->addEditorFlush([this] { return flush(); });
    connect(table, &Table::recordChanged, this, &BoundMemoEdit::reload);
    connect(table, &Table::rowsReset, this, &BoundMemoEdit::reload);
    connect(table, &Table::fieldChanged, this, [this](int field) {
        if (field == m_field && !m_dirty)
            reload();
    });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_dirty = true;
    });
    reload();
}

BoundMemoEdit::~BoundMemoEdit()
{
    if (m_table)
        m_table->removeEditorFlush(m_flushId);
}

void BoundMemoEdit::reload()
{
    m_loading = true;
    setPlainText(m_table ? m_table->text(m_field) : QString());
    m_loading = false;
    m_dirty = false;
}

bool BoundMemoEdit::flush()
{
    if (!m_dirty || !m_table)
        return true;
    if (!m_table->isEditing())
        m_table->edit();
    m_dirty = false;
    const QString typed = toPlainText();
    // An emptied memo is stored as a null QVariant, not as an empty string.
    m_table->setValue(m_field, typed.isEmpty() ? QVariant() : QVariant(typed));
    return true;
}

void BoundMemoEdit::ensureEditing()
{
    if (m_table && !m_table->isEditing()) {
        // The cursor is kept across edit(), so that a text shown again by starting the edit leaves
        // the key acting where the clerk was.
        const QTextCursor keep = textCursor();
        m_table->edit();
        setTextCursor(keep);
    }
}

void BoundMemoEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_dirty) {
        reload();
        event->accept();
        return;
    }
    const QString typed = event->text();
    // '\r' counts as printable, so Enter typed as text also starts editing; combinations with
    // Ctrl, Alt or Meta do not.
    const bool printable = !typed.isEmpty() && (typed.at(0).isPrint() || typed.at(0) == u'\r')
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!isReadOnly()
        && (printable || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
            || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->matches(QKeySequence::Paste)
            || event->matches(QKeySequence::Cut)))
        ensureEditing();
    QPlainTextEdit::keyPressEvent(event);
}

void BoundMemoEdit::insertFromMimeData(const QMimeData *source)
{
    ensureEditing();
    QPlainTextEdit::insertFromMimeData(source);
}

void BoundMemoEdit::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // The result is not checked: this flush() returns true on every path.
    flush();
}

} // namespace velmora::ui
