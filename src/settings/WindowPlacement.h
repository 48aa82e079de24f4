#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::settings {

// A window's place on the screen as it is stored: the placement of the window's
// system ("Flags", "ShowCmd", "MinMaxPos", "NormPos") and the screen it was on
// ("PixelsPerInch", and the size that qualifies the two positions' names).
struct WindowPlacement {
    enum ShowState { Normal = 1, Minimized = 2, Maximized = 3 };

    int flags = 0;
    int showCmd = Normal;
    QPoint minimizedAt{-1, -1};
    QPoint maximizedAt{-1, -1};
    // The normal rectangle by its edges; right and bottom lie just outside it.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int pixelsPerInch = 96;
    QSize screen;
};

// Where a window opens: at the stored place, or centred on the desktop.
struct PlacementChoice {
    bool useStored = false;
    QPoint topLeft;
    WindowPlacement::ShowState state = WindowPlacement::Normal;
};

namespace PlacementText {

// The values written for `placement`, name and text, in the order they are written;
// the two positions appear under the plain name and under the name qualified with
// the screen's size.
QList<std::pair<QString, QString>> values(const WindowPlacement &placement);

// The stored place is used only when a position is found (the qualified name before
// the plain one) and it was stored at the pixels per inch of the screen now. A
// missing or unreadable number counts as 0, in "NormPos" as the window's edge now.
// `read` gives a stored value by name, nothing when absent.
PlacementChoice choose(const std::function<std::optional<QString>(const QString &)> &read, const WindowPlacement &now);

// Where a window's frame goes so that it is on a screen now attached: `frame` is its
// rectangle at the place wanted, `screens` the screens' available areas. A frame wholly
// on a screen stays; otherwise it is moved, as little as it takes, onto the screen it
// overlaps most (the nearest when it overlaps none), its top-left corner kept in sight
// when it is larger than that screen. With no screens the place is kept.
QPoint onScreen(const QRect &frame, const QList<QRect> &screens);

} // namespace PlacementText

} // namespace velmora::settings
