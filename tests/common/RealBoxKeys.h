#pragma once

// Answers the next real message box with keys typed through the X server, as a clerk
// would. Only for DESKTOP tests (see RealKeys.h).

#include "common/ModalBox.h"
#include "common/RealKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

struct RealBoxSeen {
    bool shown = false;
    QString text;
    QString defaultButton; // the default button's caption as shown
    bool closedByKey = false; // false: the key left the box open and the test closed it
};

// The window that has the keyboard at the X server, as xdotool sees it.
inline WId serverFocusWindow()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    if (!xdotool.waitForFinished(5000) || xdotool.exitCode() != 0)
        return 0;
    return WId(xdotool.readAllStandardOutput().trimmed().toULongLong());
}

// Runs `trigger`, which asks a question; when the box is up and active, presses `keyName`
// ("Return") on it. A box the key does not close is closed with its Yes (or OK) button, so
// that the test then sees the work lost as well as closedByKey false.
inline RealBoxSeen answerRealBox(const QString &keyName, const std::function<void()> &trigger)
{
    RealBoxSeen seen;
    NextModal<QMessageBox> question([keyName, &seen](QMessageBox *box) {
        seen.shown = true;
        seen.text = box->text();
        if (QAbstractButton *def = box->defaultButton())
            seen.defaultButton = def->text();
        box->activateWindow();
        (void)QTest::qWaitForWindowActive(box);
        // Qt may call the box active a moment before the server gives it the keyboard.
        for (int i = 0; i < 100 && serverFocusWindow() != box->winId(); ++i)
            QTest::qWait(20);
        QPointer<QMessageBox> guard(box);
        realkeys::press({keyName});
        for (int i = 0; i < 50 && guard && guard->isVisible(); ++i)
            QTest::qWait(20);
        seen.closedByKey = !guard || !guard->isVisible();
        if (!seen.closedByKey) {
            QAbstractButton *yes =
                guard->button(QMessageBox::Yes) ? guard->button(QMessageBox::Yes) : guard->button(QMessageBox::Ok);
            yes->click();
        }
    });
    trigger();
    return seen;
}
