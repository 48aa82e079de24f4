#include "settings/WindowStorage.h"

#include "ui/Prompts.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace velmora::settings {

WindowStorage::WindowStorage(QWidget *window, const QString &section, QList<StoredValue> values, bool keepPlacement)
    : QObject(window)
    , m_window(window)
    , m_store(section, std::move(values))
{
    if (keepPlacement)
        m_store.setPlacement(
            {[this] { return placementNow(); }, [this](const PlacementChoice &c) { applyPlacement(c); }});
    window->installEventFilter(this);
}

WindowStorage::~WindowStorage()
{
    // Destroyed unsaved since the last restore (a visible window is saved when it is
    // hidden on its way out, before its controls go).
    if (m_store.needsSave())
        save();
}

bool WindowStorage::eventFilter(QObject *watched, QEvent *event)
{
    // Shown or hidden by the program; the window system's own showing and hiding
    // (minimizing, restoring) are not openings and closings.
    if (watched == m_window && !event->spontaneous()) {
        if (event->type() == QEvent::Show)
            m_store.restore();
        else if (event->type() == QEvent::Hide && m_store.needsSave())
            save();
    }
    return QObject::eventFilter(watched, event);
}

void WindowStorage::save()
{
    const SaveResult result = m_store.save();
    if (!result.ok)
        ui::Prompts::current().error(m_window, result.error);
}

WindowPlacement WindowStorage::placementNow() const
{
    WindowPlacement p;
    const QRect frame = m_window->frameGeometry();
    p.left = frame.left();
    p.top = frame.top();
    p.right = frame.left() + frame.width();
    p.bottom = frame.top() + frame.height();
    if (m_window->windowState() & Qt::WindowMinimized)
        p.showCmd = WindowPlacement::Minimized;
    else if (m_window->windowState() & Qt::WindowMaximized)
        p.showCmd = WindowPlacement::Maximized;
    const QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        p.pixelsPerInch = qRound(screen->logicalDotsPerInch());
        p.screen = screen->size();
    }
    return p;
}

QMargins WindowStorage::frameMargins() const
{
    // The window manager gives a window its frame when it first shows it; until then the
    // frame of the window's owner (framed alike) stands in for it.
    if (const QWindow *own = m_window->windowHandle(); own && !own->frameMargins().isNull())
        return own->frameMargins();
    if (const QWidget *owner = m_window->parentWidget() ? m_window->parentWidget()->window() : nullptr) {
        if (const QWindow *handle = owner->windowHandle(); handle && owner->isVisible())
            return handle->frameMargins();
    }
    return {};
}

void WindowStorage::applyPlacement(const PlacementChoice &choice)
{
    QWindow *handle = m_window->windowHandle();
    const bool framedBefore = handle && !handle->frameMargins().isNull();
    QRect frame = m_window->geometry().marginsAdded(frameMargins());
    if (choice.useStored) {
        // A place kept on a screen that is no longer there (or smaller now) is brought back.
        frame.moveTopLeft(choice.topLeft);
        QList<QRect> screens;
        for (const QScreen *s : QGuiApplication::screens())
            screens.append(s->availableGeometry());
        frame.moveTopLeft(PlacementText::onScreen(frame, screens));
    } else if (const QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen()) {
        frame.moveCenter(screen->availableGeometry().center());
    }
    // The stored rectangle is the frame's, as frameGeometry() gives it back at saving, and
    // move() places the frame of a window framed before. A window not yet framed by the
    // window manager would take it for its inside, and its frame would open a title bar
    // higher at every opening: its frame is placed instead (after the move, so that
    // showing the window does not move it back).
    m_window->move(frame.topLeft());
    if (handle && !framedBefore)
        handle->setFramePosition(frame.topLeft());
    if (!choice.useStored)
        return;
    // A modal window that opened minimized would leave the program waiting on
    // something the clerk cannot see: it opens normal instead.
    if (choice.state == WindowPlacement::Maximized)
        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    else if (choice.state == WindowPlacement::Minimized && !m_window->isModal())
        m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
}

StoredValue storedValue(QDoubleSpinBox *box)
{
    QPointer<QDoubleSpinBox> b(box);
    return {box->objectName(), QStringLiteral("Value"), StoredKind::Fraction,
            [b] { return b ? QVariant(b->value()) : QVariant(); },
            [b](const QVariant &v) {
                if (!b)
                    return false;
                b->setValue(v.toDouble());
                return true;
            }};
}

StoredValue storedText(QLineEdit *edit)
{
    QPointer<QLineEdit> e(edit);
    return {edit->objectName(), QStringLiteral("Text"), StoredKind::Text,
            [e] { return e ? QVariant(e->text()) : QVariant(); },
            [e](const QVariant &v) {
                if (!e)
                    return false;
                e->setText(v.toString());
                return true;
            }};
}

StoredValue storedChecked(QAbstractButton *button)
{
    QPointer<QAbstractButton> b(button);
    return {button->objectName(), QStringLiteral("Checked"), StoredKind::Check,
            [b] { return b ? QVariant(b->isChecked()) : QVariant(); },
            [b](const QVariant &v) {
                if (!b)
                    return false;
                if (qobject_cast<QRadioButton *>(b.data())) {
                    if (v.toBool())
                        b->click(); // the other choices clear and the button's handler runs
                    return true;
                }
                b->setChecked(v.toBool());
                return true;
            }};
}

StoredValue storedWholeNumber(QObject *control, const QString &property, const char *qtProperty)
{
    QPointer<QObject> c(control);
    return {control->objectName(), property, StoredKind::WholeNumber,
            [c, qtProperty] { return c ? c->property(qtProperty) : QVariant(); },
            [c, qtProperty](const QVariant &v) { return c && c->setProperty(qtProperty, v.toInt()); }};
}

} // namespace velmora::settings
