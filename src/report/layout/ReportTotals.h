#pragma once

#include "report/expr/Expression.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace velmora::report {

struct Band;

// The totals of a report: SUM, COUNT, AVG, MIN and MAX written in the texts
// of footers and summaries, as in [SUM(<ds."Amount">, MasterData1)].
//
// Each call is taken out of its text, which then asks for a variable of its
// own; the total collects a value every time its data band prints a row and
// starts again after the band that shows it has printed, unless it is a
// running total (flag 2). Flag 1 also counts rows of a band that is hidden.
class ReportTotals {
public:
    enum class Kind { Sum, Count, Avg, Min, Max };

    struct Total {
        Kind kind = Kind::Sum;
        Expression argument; // not for COUNT
        QString argumentText;
        QString bandName; // the data band it follows; empty: the holder's own
        const Band *dataBand = nullptr;
        const Band *holder = nullptr; // the band whose text shows it
        bool running = false;
        bool countHidden = false;
        double sum = 0;
        int count = 0;
        QVariant lowest;
        QVariant highest;
    };

    // The text with each total call replaced by the name of its variable.
    // bandNames tells MIN(a, b) of two values from MIN(value, Band).
    QString takeTotals(const QString &text, const Band *holder, const QStringList &bandNames);

    QList<Total> &totals() { return m_totals; }
    bool isEmpty() const { return m_totals.isEmpty(); }
    // The value of a total variable; false for any other name.
    bool value(const QString &name, QVariant &out) const;
    void reset(Total &t);

    static bool isTotalName(const QString &name);

private:
    QList<Total> m_totals;
};

} // namespace velmora::report
