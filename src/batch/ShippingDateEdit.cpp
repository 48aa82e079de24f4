/*
 * A line edit for one date that keeps the last accepted date in m_date and shows it through the
 * system FieldText, in the form of a table date field. Typed text is taken on Enter, on focus out
 * and before the calendar opens, while a picked date is set directly. A refused text brings back
 * the previous date's text.
 */
#include "batch/ShippingDateEdit.h"

#include "table/FieldText.h"
#include "ui/BoundDateEdit.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QKeyEvent>
#include <QStyle>

namespace velmora::batch {

namespace {
// Built once on first use; text is written and read against this field, so formats and messages
// follow the table's date fields.
const table::FieldDef &dateField()
{
    static const table::FieldDef field(QStringLiteral("DataSpedizione"), table::FieldType::Date, 0,
                                       QStringLiteral("Data spedizione"));
    return field;
}
} // namespace

ShippingDateEdit::ShippingDateEdit(QWidget *parent)
    : QLineEdit(parent)
{
    m_calendar = new ui::LetterCalendar(this);
    m_openCalendar = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    m_openCalendar->setToolTip(QStringLiteral("Calendario (F4)"));
    connect(m_openCalendar, &QAction::triggered, this, &ShippingDateEdit::showCalendar);
    connect(m_calendar, &ui::LetterCalendar::picked, this, [this](const QDate &d) {
        // Focus comes back to the edit after a pick, and a later focus out then finds the text
        // unmodified.
        setDate(d);
        setFocus();
    });
    connect(this, &QLineEdit::returnPressed, this, &ShippingDateEdit::takeTypedText);
}

void ShippingDateEdit::setDate(const QDate &date)
{
    m_date = date;
    setText(table::FieldText::system().write(dateField(), date));
    // Marks the shown text as accepted, so takeTypedText leaves it alone until the user types
    // again.
    setModified(false);
}

void ShippingDateEdit::showCalendar()
{
    // Taking the text first lets the calendar open on a date just typed, or shows the error before
    // it opens.
    takeTypedText();
    m_calendar->popUp(this, m_date);
}

bool ShippingDateEdit::takeTypedText()
{
    if (!isModified())
        return true;
    const QString typed = ui::BoundDateEdit::expandTypedDate(text().trimmed());
    const table::FieldValue read = table::FieldText::system().read(dateField(), typed);
    // A read that succeeds but holds no valid date still gets the conversion message, built on the
    // text as typed.
    if (!read.ok() || !read.value.toDate().isValid()) {
        ui::Prompts::current().error(this,
                                     read.ok() ? table::FieldText::conversionError(dateField(), text()) : read.error);
        setDate(m_date);
        return false;
    }
    setDate(read.value.toDate());
    return true;
}

void ShippingDateEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ShippingDateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The calendar takes focus while it is up, and its pick sets the date instead.
    if (!m_calendar->isVisible())
        takeTypedText();
}

} // namespace velmora::batch
