#pragma once

#include "ui/BoundLineEdit.h"

#include <QDate>
#include <QFrame>

class QAction;
class QCalendarWidget;
class QPushButton;

namespace velmora::ui {

// The drop-down calendar: weeks begin on Sunday, Sundays are marked, and a
// button under the month offers today ("Oggi: " and the date). Picking a day
// reports it; closing the calendar any other way reports nothing.
class LetterCalendar : public QFrame {
    Q_OBJECT
public:
    explicit LetterCalendar(QWidget *parent = nullptr);
    QCalendarWidget *month() const { return m_month; }
    QPushButton *todayButton() const { return m_today; }
    // Shows the calendar under `anchor`, on `date` (today when invalid).
    void popUp(QWidget *anchor, const QDate &date);

signals:
    void picked(const QDate &date);

private:
    void showToday();

    QCalendarWidget *m_month = nullptr;
    QPushButton *m_today = nullptr;
};

// A date box bound to a date field. The clerk types the date (16122025,
// 16/12/2025, 161225, 1/2/27; two-digit years are 20yy) or picks it from the
// calendar (the button in the box, F4 or Alt+Giù). The typed text is read when
// the focus leaves the box or Enter is pressed; a text that is no date is
// refused with the table's date message and the stored date stays.
class BoundDateEdit : public BoundLineEdit {
    Q_OBJECT
public:
    BoundDateEdit(table::Table *table, const QString &fieldName, QWidget *parent = nullptr);
    LetterCalendar *letterCalendar() const { return m_calendar; }
    QAction *calendarAction() const { return m_openCalendar; }
    // The date in the box as it stands (typed or stored), or an invalid date when blank
    // or not a date.
    QDate shownDate() const;
    // Opens the calendar on the date in the box.
    void showCalendar();

    // A clerk's way of typing a date, as "dd/MM/yyyy"; text that is no date comes back as it is.
    static QString expandTypedDate(const QString &typed);

protected:
    QString typedForField(const QString &typed) const override { return expandTypedDate(typed); }
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pick(const QDate &date);

    LetterCalendar *m_calendar = nullptr;
    QAction *m_openCalendar = nullptr;
};

} // namespace velmora::ui
