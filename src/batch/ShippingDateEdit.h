#pragma once

#include <QDate>
#include <QLineEdit>

class QAction;

namespace velmora::ui {
class LetterCalendar;
}

namespace velmora::batch {

// The shipping date of a batch: typed the clerk's ways (16122025, 16/12/25, 1/2/27)
// or picked from the drop-down calendar (the button, F4 or Alt+Giù). A typed text
// that is no date is refused with the table's date message and the date stays.
class ShippingDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ShippingDateEdit(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    ui::LetterCalendar *calendar() const { return m_calendar; }
    QAction *calendarAction() const { return m_openCalendar; }
    void showCalendar();
    // Reads the typed text; false (and the message shown) when it is no date.
    bool takeTypedText();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QDate m_date;
    ui::LetterCalendar *m_calendar = nullptr;
    QAction *m_openCalendar = nullptr;
};

} // namespace velmora::batch
