#include "ui/BoundDateEdit.h"

#include "table/FieldText.h"

#include "table/Table.h"

#include <QAction>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace velmora::ui {

using table::Table;

LetterCalendar::LetterCalendar(QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("LetterCalendar"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    m_month = new QCalendarWidget(this);
    m_month->setFirstDayOfWeek(Qt::Sunday);
    m_month->setGridVisible(true);
    m_month->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_month->setLocale(QLocale());
    QTextCharFormat sunday;
    sunday.setForeground(QColor(0xC0, 0x00, 0x00));
    sunday.setFontWeight(QFont::Bold);
    m_month->setWeekdayTextFormat(Qt::Sunday, sunday);
    // Only Sundays are marked; Saturday is an ordinary working day at the post office.
    m_month->setWeekdayTextFormat(Qt::Saturday, QTextCharFormat());
    // Room for the bold Sunday heading.
    m_month->setMinimumWidth(m_month->sizeHint().width() * 6 / 5);
    layout->addWidget(m_month);

    // Under the month, never over it: the last week keeps its row.
    m_today = new QPushButton(this);
    m_today->setObjectName(QStringLiteral("todayButton"));
    m_today->setFlat(true);
    layout->addWidget(m_today);
    showToday();

    connect(m_month, &QCalendarWidget::clicked, this, &LetterCalendar::picked);
    connect(m_month, &QCalendarWidget::activated, this, &LetterCalendar::picked);
    connect(m_today, &QPushButton::clicked, this, [this] { emit picked(QDate::currentDate()); });
    connect(this, &LetterCalendar::picked, this, &QWidget::hide);
}

void LetterCalendar::showToday()
{
    m_today->setText(QStringLiteral("Oggi: ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
}

void LetterCalendar::popUp(QWidget *anchor, const QDate &date)
{
    showToday(); // the program may run past midnight
    const QDate today = QDate::currentDate();
    const QDate shown = date.isValid() ? date : today;
    m_month->setSelectedDate(shown);
    m_month->setCurrentPage(shown.year(), shown.month());
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen *screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        if (at.y() + height() > room.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height());
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - width())));
    }
    move(at);
    show();
    m_month->setFocus(Qt::PopupFocusReason);
}

BoundDateEdit::BoundDateEdit(Table *table, const QString &fieldName, QWidget *parent)
    : BoundLineEdit(table, fieldName, parent)
{
    setTypingLimit(10); // dd/mm/yyyy
    m_calendar = new LetterCalendar(this);
    m_openCalendar = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    m_openCalendar->setObjectName(QStringLiteral("openCalendar"));
    m_openCalendar->setToolTip(QStringLiteral("Calendario (F4)"));
    connect(m_openCalendar, &QAction::triggered, this, &BoundDateEdit::showCalendar);
    connect(m_calendar, &LetterCalendar::picked, this, &BoundDateEdit::pick);
}

QString BoundDateEdit::expandTypedDate(const QString &typed)
{
    const QString t = typed.trimmed();
    int day = 0;
    int month = 0;
    QString year;
    static const QRegularExpression digitsOnly(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})$"));
    QRegularExpressionMatch m = digitsOnly.match(t);
    if (!m.hasMatch())
        m = separated.match(t);
    if (!m.hasMatch())
        return typed;
    day = m.captured(1).toInt();
    month = m.captured(2).toInt();
    year = m.captured(3);
    const int fullYear = year.size() == 2 ? 2000 + year.toInt() : year.toInt();
    const QDate date(fullYear, month, day);
    if (!date.isValid())
        return typed;
    QString written;
    table::FieldText::system().writeDate(date, written);
    return written;
}

QDate BoundDateEdit::shownDate() const
{
    return table::FieldText::system().readDate(expandTypedDate(text()));
}

void BoundDateEdit::showCalendar()
{
    if (isReadOnly())
        return;
    m_calendar->popUp(this, shownDate());
}

void BoundDateEdit::pick(const QDate &date)
{
    if (!table() || !date.isValid())
        return;
    // A picked day replaces whatever was typed.
    reload();
    table()->setValue(fieldIndex(), date);
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void BoundDateEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        showCalendar();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter takes the date and stays in the box.
        if (flush())
            selectAll();
        event->accept();
        return;
    }
    BoundLineEdit::keyPressEvent(event);
}

} // namespace velmora::ui
