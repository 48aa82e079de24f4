#pragma once

#include "letters/WorkingSet.h"

#include <QDate>

// The work the killed child does, step by step, and the parent replays to know
// what must come back: letters typed and confirmed, now and then one deleted
// or one edited again.
namespace killscript {

inline void step(velmora::letters::WorkingSet &set, int i)
{
    if (i % 7 == 0 && set.recordCount() > 1) {
        set.moveTo(i % set.recordCount());
        set.remove();
        return;
    }
    if (i % 5 == 0 && set.recordCount() > 0) {
        set.moveTo((i / 5) % set.recordCount());
        set.edit();
        set.setValue(QStringLiteral("Note"), QStringLiteral("corretta al passo %1").arg(i));
        set.setValue(QStringLiteral("AR"), i % 2 == 0);
        set.confirm();
        return;
    }
    set.newLetter();
    set.setValue(QStringLiteral("NumRaccomandata"), QStringLiteral("RR%1IT").arg(i, 9, 10, QLatin1Char('0')));
    set.setValue(QStringLiteral("Destinatario"), QStringLiteral("Società Àlfa n. %1").arg(i));
    set.setValue(QStringLiteral("Des_Cap"), QStringLiteral("%1").arg(10000 + i));
    set.setValue(QStringLiteral("Des_Comune"), QStringLiteral("FORLÌ"));
    set.setValue(QStringLiteral("ViaAerea"), i % 3 == 0);
    set.setValue(QStringLiteral("AssegnoEuro"), i * 1.25);
    set.setValue(QStringLiteral("DataSpedizione"), QDate(2026, 1, 1).addDays(i));
    set.confirm();
}

} // namespace killscript
