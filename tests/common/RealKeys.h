#pragma once

// Keys typed through the X server (xdotool), so that they arrive as the desk's keyboard
// layout makes them: on a desktop test (velmora_add_test ... DESKTOP) that layout is the
// Italian one. Give the window the focus first (activateWindow + qWaitForWindowActive).
// Only for DESKTOP tests; offscreen there is no server to type through.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace realkeys {

inline bool run(const QStringList &args)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
        return false;
    // The keys are queued at the server: let them reach the widgets.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 150) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

// Presses keys by their X names, one after the other: "KP_Decimal", "Escape",
// "Return", "ctrl+s", "KP_3".
inline bool press(const QStringList &keyNames)
{
    return run(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} + keyNames);
}

// Types text as a clerk would, each character through the layout ("12.50", "Forlì").
inline bool type(const QString &text)
{
    return run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

} // namespace realkeys
