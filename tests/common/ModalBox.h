#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>

// Acting on the next modal window (a real message box, a dialog, a window shown modally),
// which runs its own event loop inside the call that showed it: the application's active
// modal widget is looked at every few milliseconds, and the first one of type W (that
// `which` accepts, when given) that is shown gets `act`, once.
//
//   NextModal<QMessageBox> box([&](QMessageBox *b) { ... b->button(QMessageBox::No)->click(); });
//   click("Delete");
//   QVERIFY(box.seen());
//
// A NextModal stops looking when it goes out of scope, so a window that never showed is not
// acted on by a later test; whenModalShows() looks until a window shows.
namespace modalbox {

// The look-out: a timer that acts once on the first matching modal window, then stops
// (and, when it owns itself, goes).
template <class W>
QTimer *lookOut(std::function<void(W *)> act, std::function<bool(W *)> which, std::shared_ptr<bool> seen,
                bool ownsItself)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, act = std::move(act), which = std::move(which), seen, ownsItself] {
                         auto *modal = qobject_cast<W *>(QApplication::activeModalWidget());
                         if (!modal || !modal->isVisible() || (which && !which(modal)))
                             return;
                         timer->stop();
                         if (ownsItself)
                             timer->deleteLater();
                         *seen = true;
                         act(modal);
                     });
    timer->start();
    return timer;
}

} // namespace modalbox

template <class W = QWidget>
class NextModal {
public:
    explicit NextModal(std::function<void(W *)> act, std::function<bool(W *)> which = {})
        : m_timer(modalbox::lookOut<W>(std::move(act), std::move(which), m_seen, false))
    {
    }
    NextModal(const NextModal &) = delete;
    NextModal &operator=(const NextModal &) = delete;

    // Whether the window showed (and was acted on).
    bool seen() const { return *m_seen; }
    // Stops looking: a window shown from now on is left alone.
    void stop() { m_timer->stop(); }

private:
    std::shared_ptr<bool> m_seen = std::make_shared<bool>(false);
    std::unique_ptr<QTimer> m_timer;
};

// Acts on the next modal window of type W as soon as it shows, however long that takes.
template <class W = QWidget>
void whenModalShows(std::function<void(std::type_identity_t<W> *)> act,
                    std::function<bool(std::type_identity_t<W> *)> which = {})
{
    modalbox::lookOut<W>(std::move(act), std::move(which), std::make_shared<bool>(false), true);
}
