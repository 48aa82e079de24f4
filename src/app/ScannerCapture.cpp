#include "app/ScannerCapture.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace velmora::app {

void ScannerCapture::Timing::character(QChar c, qint64 ms)
{
    // A pause starts a new run: whatever came before was typed by hand.
    if (m_last < 0 || ms - m_last > kMaxGapMs) {
        m_run.clear();
    }
    m_run.append(c);
    m_last = ms;
}

bool ScannerCapture::Timing::enter(qint64 ms, QString *run)
{
    const bool scan = m_last >= 0 && ms - m_last <= kMaxGapMs && m_run.size() >= kMinLength;
    if (scan && run)
        *run = m_run;
    reset();
    return scan;
}

void ScannerCapture::Timing::reset()
{
    m_run.clear();
    m_last = -1;
}

ScannerCapture::ScannerCapture(QLineEdit *box, QObject *parent)
    : QObject(parent)
    , m_box(box)
{
    m_clock.start();
    box->installEventFilter(this);
}

bool ScannerCapture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_box)
        return false;
    if (event->type() == QEvent::FocusOut) {
        m_timing.reset();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const qint64 now = m_clock.elapsed();
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        QString code;
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (m_timing.enter(now, &code)) {
                emit scanned(code);
                return true;
            }
        }
        m_timing.reset();
        return false;
    }
    const QString text = key->text();
    if (text.size() == 1 && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        m_timing.character(text.at(0), now);
    else
        m_timing.reset(); // editing keys (arrows, Backspace) are a person at work
    return false;
}

} // namespace velmora::app
