/*
 * Fills a WorkingSet with three fixed letters, one per entry of a local table. Each letter is
 * opened with newLetter, has its fields set by name and is then confirmed. Recipient, tick and
 * amount fields come from the table entry. Sender, greeting, date and post office are the same for
 * every letter.
 */
#pragma once

#include "letters/WorkingSet.h"

#include <QDate>

// Three letters that fill every field a template shows, the second with the
// international and courier fields, the third with amounts and ticks.
inline void addSampleLetters(velmora::letters::WorkingSet &letters)
{
    // Fields follow the order of the brace initializers below, so a new member must be added at
    // the same position in all three entries. An empty country string means the letter gets no
    // country value.
    struct Sample {
        const char *recipient, *street, *number, *cap, *city, *province, *country;
        bool airMail, ar, cod;
        double codAmount;
        bool registered, parcel, insured;
        double insuredAmount;
        const char *number14;
    };
    const Sample samples[] = {
        {"Mario Rossi", "Via Roma", "12", "00184", "ROMA", "RM", "", false, true, false, 0, true, false, false, 0,
         "RA123456789IT"},
        {"Jean Dupont", "Rue de la Paix", "7", "75002", "PARIS", "", "FRANCIA", true, true, false, 0, true, false,
         false, 0, "RR987654321IT"},
        {"Studio Bianchi & Figli S.r.l.", "Corso Vittorio Emanuele II", "104/B", "20122", "MILANO", "MI", "", false,
         false, true, 1234.5, false, true, true, 250.0, "RA555000111IT"},
    };
    // The steps run in a fixed order for each letter: newLetter, all setValue calls, then confirm,
    // before the next letter starts.
    for (const Sample &s : samples) {
        letters.newLetter();
        letters.setValue(QStringLiteral("NumRaccomandata"), QString::fromUtf8(s.number14));
        letters.setValue(QStringLiteral("Destinatario"), QString::fromUtf8(s.recipient));
        letters.setValue(QStringLiteral("Des_Indirizzo"), QString::fromUtf8(s.street));
        letters.setValue(QStringLiteral("Des_Numero"), QString::fromUtf8(s.number));
        letters.setValue(QStringLiteral("Des_Cap"), QString::fromUtf8(s.cap));
        letters.setValue(QStringLiteral("Des_Comune"), QString::fromUtf8(s.city));
        letters.setValue(QStringLiteral("Des_Provincia"), QString::fromUtf8(s.province));
        // Only non-empty countries are set, so the first and third letters never receive a
        // Des_Nazione value.
        if (*s.country)
            letters.setValue(QStringLiteral("Des_Nazione"), QString::fromUtf8(s.country));
        letters.setValue(QStringLiteral("Mittente"), QStringLiteral("Ufficio Legale Verdi"));
        letters.setValue(QStringLiteral("Mit_Indirizzo"), QStringLiteral("Piazza Garibaldi"));
        letters.setValue(QStringLiteral("Mit_Numero"), QStringLiteral("3"));
        letters.setValue(QStringLiteral("Mit_Cap"), QStringLiteral("40121"));
        letters.setValue(QStringLiteral("Mit_Comune"), QStringLiteral("BOLOGNA"));
        letters.setValue(QStringLiteral("Mit_Provincia"), QStringLiteral("BO"));
        letters.setValue(QStringLiteral("Mit_Nazione"), QStringLiteral("ITALIA"));
        // Ticks and amounts are passed as bool and double. For example, only the third entry sets
        // Assegno with AssegnoEuro 1234.5 and Assicurata with AssicurataEuro 250.0. The other two
        // entries pass 0 with those ticks false.
        letters.setValue(QStringLiteral("ViaAerea"), s.airMail);
        letters.setValue(QStringLiteral("AR"), s.ar);
        letters.setValue(QStringLiteral("Assegno"), s.cod);
        letters.setValue(QStringLiteral("AssegnoEuro"), s.codAmount);
        letters.setValue(QStringLiteral("Raccomandata"), s.registered);
        letters.setValue(QStringLiteral("Pacco"), s.parcel);
        letters.setValue(QStringLiteral("Assicurata"), s.insured);
        letters.setValue(QStringLiteral("AssicurataEuro"), s.insuredAmount);
        letters.setValue(QStringLiteral("GentileSig"), QStringLiteral("Spett.le"));
        // The same shipping date is used for all three letters.
        letters.setValue(QStringLiteral("DataSpedizione"), QDate(2026, 12, 14));
        letters.setValue(QStringLiteral("UfficioPostale"), QStringLiteral("Bologna Centro"));
        letters.confirm();
    }
}
