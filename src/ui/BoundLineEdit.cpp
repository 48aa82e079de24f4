#include "ui/BoundLineEdit.h"

#include "table/FieldText.h"
#include "table/Table.h"
#include "ui/Prompts.h"

#include <QClipboard>
#include <QDate>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QToolTip>

namespace velmora::ui {

namespace {

// How long the note under a box says why a key was refused.
constexpr int kRefusalNoteMs = 5000;

} // namespace

using table::FieldType;
using table::Table;

BoundLineEdit::BoundLineEdit(Table *table, const QString &fieldName, QWidget *parent)
    : QLineEdit(parent)
    , m_table(table)
    , m_field(table->fieldIndex(fieldName))
{
    Q_ASSERT(m_field >= 0);
    const table::FieldDef &f = table->field(m_field);
    if (f.type == FieldType::Currency || f.type == FieldType::Float)
        m_kind = Kind::Amount;
    else if (f.type == FieldType::Date)
        m_kind = Kind::Date;
    m_flushId = table->addEditorFlush([this] { return flush(); });

    connect(table, &Table::recordChanged, this, &BoundLineEdit::reload);
    connect(table, &Table::rowsReset, this, &BoundLineEdit::reload);
    connect(table, &Table::fieldChanged, this, [this](int field) {
        if (field == m_field && !m_dirty)
            showValue();
    });
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_loading)
            return;
        if (m_table && !m_table->isEditing()) {
            // Typed by a route that bypassed the key handler (a context-menu paste).
            // Starting a new entry shows it blank: put the edited text back.
            const int cursor = cursorPosition();
            ensureEditing();
            if (this->text() != text) {
                m_loading = true;
                setText(text);
                setCursorPosition(cursor);
                m_loading = false;
            }
        }
        m_dirty = true;
    });
    reload();
}

BoundLineEdit::~BoundLineEdit()
{
    if (m_table)
        m_table->removeEditorFlush(m_flushId);
}

QString BoundLineEdit::fieldName() const
{
    return m_table ? m_table->field(m_field).name : QString();
}

int BoundLineEdit::typingLimit() const
{
    if (m_typingLimit > 0)
        return m_typingLimit;
    if (m_table && m_table->field(m_field).type == FieldType::String)
        return m_table->field(m_field).size;
    return 0;
}

void BoundLineEdit::setKind(Kind kind)
{
    m_kind = kind;
    showValue();
}

void BoundLineEdit::ensureEditing()
{
    if (m_table && !m_table->isEditing())
        m_table->edit();
}

QString BoundLineEdit::displayText(bool forEditing) const
{
    if (!m_table)
        return {};
    const table::FieldText::Form form =
        forEditing && m_kind == Kind::Amount ? table::FieldText::Form::Editing : table::FieldText::Form::Display;
    return table::FieldText::system().write(m_table->field(m_field), m_table->value(m_field), form);
}

void BoundLineEdit::showValue()
{
    m_loading = true;
    setText(displayText(hasFocus()));
    m_loading = false;
    // A long name shows its beginning while the box is not being typed in.
    if (!hasFocus())
        setCursorPosition(0);
}

void BoundLineEdit::reload()
{
    m_dirty = false;
    showValue();
}

bool BoundLineEdit::flush()
{
    if (!m_dirty || !m_table)
        return true;
    if (!m_table->isEditing())
        m_table->edit();
    // A date typed as the clerk types it (16122025, 16/12/25, 1.2.2026) is first written out in full.
    const QString typed = typedForField(text());
    const table::FieldValue read = table::FieldText::system().read(m_table->field(m_field), typed);
    if (!read.ok()) {
        report(read.error);
        return false;
    }
    m_dirty = false;
    m_table->setValue(m_field, read.value);
    return true;
}

table::FieldValue BoundLineEdit::typedValue() const
{
    if (!m_table)
        return {};
    return table::FieldText::system().read(m_table->field(m_field), typedForField(text()));
}

void BoundLineEdit::report(const QString &message)
{
    if (m_reporting)
        return;
    m_reporting = true;
    Prompts::current().error(this, message);
    m_reporting = false;
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

QString BoundLineEdit::refusal(const QString &typed, bool pasted) const
{
    // The first character the box cannot take, named as the clerk would recognise it,
    // then the rule.
    const auto opening = [pasted](QChar c) {
        const QString name = c == u' ' ? QStringLiteral("lo spazio") : QStringLiteral("\"%1\"").arg(c);
        if (pasted)
            return QStringLiteral("Il testo non è stato incollato: contiene %1.").arg(name);
        return (c == u' ' ? QStringLiteral("Lo spazio") : name) + QStringLiteral(" non è stato scritto.");
    };
    if (m_kind == Kind::Date) {
        for (QChar c : typed) {
            if (!(c.isDigit() || c == u'/' || c == u'-' || c == u'.'))
                return opening(c)
                    + QStringLiteral(
                           "\nNelle date si scrivono solo cifre e i separatori / - . (per esempio 16/12/2025).");
        }
    }
    if (m_kind == Kind::Amount) {
        const table::FieldText conversion = table::FieldText::system();
        for (QChar c : typed) {
            if (!conversion.isNumberCharacter(c))
                return opening(c)
                    + QStringLiteral("\nNegli importi si scrivono solo cifre, la virgola dei decimali e il segno meno "
                                     "(per esempio 12,50).");
        }
    }
    const int limit = typingLimit();
    if (limit > 0) {
        const int after = int(text().size() - selectedText().size() + typed.size());
        if (after > limit && after > text().size())
            return QStringLiteral("Qui si scrivono al massimo %1 caratteri.").arg(limit);
    }
    return {};
}

void BoundLineEdit::refuse(const QString &reason)
{
    Prompts::current().beep();
    if (!m_refusalNote) {
        // A note of the tooltip's kind: it takes no focus, and unlike a tooltip it is not
        // hidden by the release of the very key it explains.
        m_refusalNote = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        m_refusalNote->setObjectName(QStringLiteral("RefusalNote"));
        m_refusalNote->setForegroundRole(QPalette::ToolTipText);
        m_refusalNote->setBackgroundRole(QPalette::ToolTipBase);
        m_refusalNote->setPalette(QToolTip::palette());
        m_refusalNote->setFont(QToolTip::font());
        m_refusalNote->setAutoFillBackground(true);
        m_refusalNote->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_refusalNote->setMargin(4);
        m_refusalTimer = new QTimer(this);
        m_refusalTimer->setSingleShot(true);
        connect(m_refusalTimer, &QTimer::timeout, m_refusalNote, &QWidget::hide);
    }
    m_refusalNote->setText(reason);
    m_refusalNote->adjustSize();
    m_refusalNote->move(mapToGlobal(QPoint(0, height() + 2)));
    m_refusalNote->show();
    m_refusalTimer->start(kRefusalNoteMs);
}

QString BoundLineEdit::typedByKey(const QKeyEvent *event) const
{
    const QString typed = event->text();
    if (m_kind == Kind::Amount && (event->modifiers() & Qt::KeypadModifier)
        && (typed == QStringLiteral(".") || typed == QStringLiteral(",")))
        return table::FieldText::system().locale().decimalPoint();
    return typed;
}

void BoundLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_dirty) {
            reload();
            selectAll();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (flush()) {
            emit enterPressed();
            focusNextChild();
        }
        event->accept();
        return;
    }
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }

    QString typed = typedByKey(event);
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool changesText = printable || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
        || event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut);

    if (printable) {
        if (m_uppercase)
            typed = typed.toUpper();
        const QString reason = refusal(typed);
        if (!reason.isEmpty()) {
            refuse(reason);
            event->accept();
            return;
        }
        hideRefusalNote();
    }
    if (changesText && m_table && !m_table->isEditing()) {
        // Starting the edit may show the entry again (a new entry on an empty table);
        // the key must then act on the text, cursor and selection the clerk saw.
        const QString before = text();
        const int cursor = cursorPosition();
        const int selStart = selectionStart();
        const int selLength = int(selectedText().size());
        ensureEditing();
        if (text() != before) {
            m_loading = true;
            setText(before);
            m_loading = false;
        }
        if (selLength > 0) {
            // Keep the anchor where it was, so Shift+arrows go on from the same end.
            if (cursor == selStart)
                setSelection(selStart + selLength, -selLength);
            else
                setSelection(selStart, selLength);
        } else {
            setCursorPosition(cursor);
        }
    }
    if (printable && typed != event->text()) {
        QKeyEvent changed(event->type(), event->key(), event->modifiers(), typed, event->isAutoRepeat(),
                          ushort(event->count()));
        QLineEdit::keyPressEvent(&changed);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        // Pasted text follows the rules of typed text; what passes the limit is left out.
        QString pasted = QGuiApplication::clipboard()->text();
        pasted.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        if (m_uppercase)
            pasted = pasted.toUpper();
        if (pasted.isEmpty()) {
            Prompts::current().beep();
            event->accept();
            return;
        }
        const int limit = typingLimit();
        bool cut = false;
        if (limit > 0) {
            const int room = qMax(0, int(limit - (text().size() - selectedText().size())));
            cut = pasted.size() > room;
            pasted = pasted.left(room);
        }
        const QString reason = pasted.isEmpty()
            ? QStringLiteral("Il testo non è stato incollato: qui si scrivono al massimo %1 caratteri.").arg(limit)
            : refusal(pasted, true);
        if (!reason.isEmpty()) {
            refuse(reason);
        } else {
            insert(pasted);
            m_dirty = true;
            if (cut)
                refuse(QStringLiteral("Qui si scrivono al massimo %1 caratteri: il resto non è stato incollato.")
                           .arg(limit));
        }
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void BoundLineEdit::focusInEvent(QFocusEvent *event)
{
    // The editing form goes in first, so that Tab selects what will be typed over.
    if (m_kind == Kind::Amount && !m_dirty && event->reason() != Qt::PopupFocusReason) {
        m_loading = true;
        setText(displayText(true));
        m_loading = false;
    }
    QLineEdit::focusInEvent(event);
}

void BoundLineEdit::hideRefusalNote()
{
    if (m_refusalNote)
        m_refusalNote->hide();
}

void BoundLineEdit::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::PopupFocusReason)
        hideRefusalNote();
    QLineEdit::focusOutEvent(event);
    // A context menu or a message box over the box is not leaving it.
    if (m_reporting || event->reason() == Qt::PopupFocusReason)
        return;
    if (!flush())
        return;
    if (!m_dirty)
        showValue();
}

bool BoundLineEdit::event(QEvent *event)
{
    // The window's keyboard route (Ctrl+Canc, Ctrl+Home/Fine, Ctrl+PagSu/PagGiù, Ctrl+Invio,
    // Ctrl+E for the list of letters) wins over the line edit's own use of these keys, which
    // Home, End and Canc already cover (on X11 Ctrl+E is the line edit's end of line).
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::ControlModifier || key->modifiers() == (Qt::ControlModifier | Qt::KeypadModifier)) {
            switch (key->key()) {
            case Qt::Key_Delete:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_E:
                return QWidget::event(event);
            default:
                break;
            }
        }
    }
    return QLineEdit::event(event);
}

} // namespace velmora::ui
