/*
 * Turns a window placement into name–text pairs for the settings store and back. values gives what
 * is written, with each position both under its plain name and under a name qualified with the
 * screen size. choose reads the pairs back through a callback and decides whether the stored place
 * applies and in which state. onScreen then moves a frame so that it lands on an attached screen.
 */
#include "settings/WindowPlacement.h"

#include "settings/StoredText.h"

#include <QList>
#include <QStringList>

namespace velmora::settings::PlacementText {

namespace {

// For example, "NormPos" on a 1920 × 1080 screen becomes "NormPos(1920x1080)".
QString sized(const QString &name, QSize screen)
{
    return name + QStringLiteral("(%1x%2)").arg(screen.width()).arg(screen.height());
}

QString fourNumbers(int a, int b, int c, int d)
{
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

// The i-th number of a position, `fallback` when it is missing or not a whole number.
int numberAt(const QStringList &parts, int i, int fallback)
{
    // "10,x" gives the fallback for index 1, and so does any index past the end.
    if (i >= parts.size())
        return fallback;
    bool ok = false;
    const int n = parts.at(i).trimmed().toInt(&ok);
    return ok ? n : fallback;
}

} // namespace

QList<std::pair<QString, QString>> values(const WindowPlacement &p)
{
    const QString minMax = fourNumbers(p.minimizedAt.x(), p.minimizedAt.y(), p.maximizedAt.x(), p.maximizedAt.y());
    const QString normal = fourNumbers(p.left, p.top, p.right, p.bottom);
    return {{QStringLiteral("Flags"), StoredText::fromWholeNumber(p.flags)},
            {QStringLiteral("ShowCmd"), StoredText::fromWholeNumber(p.showCmd)},
            {QStringLiteral("PixelsPerInch"), StoredText::fromWholeNumber(p.pixelsPerInch)},
            {QStringLiteral("MinMaxPos"), minMax},
            {sized(QStringLiteral("MinMaxPos"), p.screen), minMax},
            {QStringLiteral("NormPos"), normal},
            {sized(QStringLiteral("NormPos"), p.screen), normal}};
}

PlacementChoice choose(const std::function<std::optional<QString>(const QString &)> &read, const WindowPlacement &now)
{
    auto position = [&](const QString &name) {
        std::optional<QString> v = read(sized(name, now.screen));
        return v ? v : read(name);
    };
    const std::optional<QString> normal = position(QStringLiteral("NormPos"));
    const std::optional<QString> minMax = position(QStringLiteral("MinMaxPos"));
    const std::optional<QString> ppi = read(QStringLiteral("PixelsPerInch"));
    // A missing PixelsPerInch counts as the screen's value now, so it never blocks the stored
    // place. An unreadable one gives 0, which blocks it unless the screen's value is 0 too.
    const int storedPpi = ppi ? StoredText::toWholeNumber(*ppi) : now.pixelsPerInch;

    PlacementChoice choice;
    // The default choice opens the window centred and in the normal state.
    if ((!normal && !minMax) || storedPpi != now.pixelsPerInch)
        return choice;
    choice.useStored = true;
    // Only NormPos gives the corner; when only MinMaxPos is found, the window's current left and
    // top are used.
    const QStringList parts = normal ? normal->split(QLatin1Char(',')) : QStringList();
    choice.topLeft = QPoint(numberAt(parts, 0, now.left), numberAt(parts, 1, now.top));
    const std::optional<QString> show = read(QStringLiteral("ShowCmd"));
    // A missing or unreadable ShowCmd gives Normal; 2, 6 and 7 give Minimized, and 3 gives
    // Maximized.
    switch (show ? StoredText::toWholeNumber(*show) : WindowPlacement::Normal) {
    case 2:
    case 6:
    case 7:
        choice.state = WindowPlacement::Minimized;
        break;
    case 3:
        choice.state = WindowPlacement::Maximized;
        break;
    default:
        choice.state = WindowPlacement::Normal;
    }
    return choice;
}

QPoint onScreen(const QRect &frame, const QList<QRect> &screens)
{
    const QRect *best = nullptr;
    qint64 bestOverlap = 0;
    qint64 bestDistance = 0;
    for (const QRect &screen : screens) {
        if (screen.isEmpty())
            continue;
        if (screen.contains(frame))
            return frame.topLeft();
        const QRect common = screen.intersected(frame);
        // The area is computed in 64 bits, so the product of two large sides cannot overflow an
        // int.
        const qint64 overlap = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        // How far the frame's centre lies outside the screen.
        const QPoint c = frame.center();
        const qint64 dx = c.x() < screen.left() ? screen.left() - c.x()
            : c.x() > screen.right()            ? c.x() - screen.right()
                                                : 0;
        const qint64 dy = c.y() < screen.top() ? screen.top() - c.y()
            : c.y() > screen.bottom()          ? c.y() - screen.bottom()
                                               : 0;
        const qint64 distance = dx * dx + dy * dy;
        // The screen with the most overlap wins. Distance decides only among screens the frame
        // does not overlap at all, and on a tie the earlier screen stays.
        if (!best || overlap > bestOverlap || (overlap == bestOverlap && overlap == 0 && distance < bestDistance)) {
            best = &screen;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    if (!best)
        return frame.topLeft();
    QPoint at = frame.topLeft();
    // x is clamped to [left, left + width − frame width], with qMax applied last so that a frame
    // wider than the screen starts at its left edge. For example, x 1500 with a frame width of 800
    // on a screen spanning 0–1919 becomes min(1500, 1120) = 1120.
    at.setX(qMax(best->left(), qMin(at.x(), best->left() + best->width() - frame.width())));
    at.setY(qMax(best->top(), qMin(at.y(), best->top() + best->height() - frame.height())));
    return at;
}

} // namespace velmora::settings::PlacementText
