// Confirming a letter in a set of 10,000 with the recovery journal on: what the
// clerk waits for after "Conferma" (the letter stored, its record appended, the
// flush to disk asked for). The journal goes to the folder given, or a
// temporary folder. Prints one figure per line as "name: value unit".
#include "letters/Raccomanda.h"
#include "recovery/JournalReader.h"
#include "recovery/LetterJournal.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using velmora::letters::Raccomanda;
using velmora::recovery::JournalReader;
using velmora::recovery::LetterJournal;

static void typeLetter(Raccomanda &set, int i)
{
    set.newLetter();
    set.setValue(QStringLiteral("NumRaccomandata"), QStringLiteral("RR%1IT").arg(i, 9, 10, QLatin1Char('0')));
    set.setValue(QStringLiteral("Destinatario"), QStringLiteral("Studio Legale Associato Rossi Bianchi %1").arg(i));
    set.setValue(QStringLiteral("Des_Indirizzo"), QStringLiteral("Via Giuseppe Garibaldi"));
    set.setValue(QStringLiteral("Des_Numero"), QStringLiteral("%1").arg(i % 300));
    set.setValue(QStringLiteral("Des_Cap"), QStringLiteral("40121"));
    set.setValue(QStringLiteral("Des_Comune"), QStringLiteral("BOLOGNA"));
    set.setValue(QStringLiteral("Des_Provincia"), QStringLiteral("BO"));
    set.setValue(QStringLiteral("Mittente"), QStringLiteral("Condominio Le Querce"));
    set.setValue(QStringLiteral("Mit_Indirizzo"), QStringLiteral("Viale Europa"));
    set.setValue(QStringLiteral("AR"), true);
    set.setValue(QStringLiteral("AssegnoEuro"), 125.5);
    set.setValue(QStringLiteral("DataSpedizione"), QDate(2026, 12, 13));
    set.setValue(QStringLiteral("UfficioPostale"), QStringLiteral("Bologna Centro"));
}

static double percentile(QVector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.at(qMin(v.size() - 1, qsizetype(p * v.size())));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const QString path = folder + QStringLiteral("/recupero-bench.journal");
    constexpr int kSet = 10000;
    constexpr int kConfirms = 300;

    Raccomanda set;
    set.open();
    for (int i = 1; i <= kSet; ++i) {
        typeLetter(set, i);
        set.confirm();
    }

    QElapsedTimer clock;
    LetterJournal journal(path);
    clock.start();
    journal.attach(set);
    std::printf("journal_write_10000: %.1f ms\n", clock.nsecsElapsed() / 1e6);

    // The same confirmations without a journal, for comparison.
    Raccomanda bare;
    bare.open();
    for (int i = 1; i <= kSet; ++i) {
        typeLetter(bare, i);
        bare.confirm();
    }
    QVector<double> plain;
    for (int i = 0; i < kConfirms; ++i) {
        typeLetter(bare, kSet + i);
        clock.start();
        bare.confirm();
        plain.append(clock.nsecsElapsed() / 1e6);
    }

    QVector<double> journaled;
    for (int i = 0; i < kConfirms; ++i) {
        typeLetter(set, kSet + i);
        clock.start();
        set.confirm();
        journal.confirmed();
        journaled.append(clock.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    // Editing a letter in the middle of the set and confirming it.
    QVector<double> edited;
    for (int i = 0; i < kConfirms; ++i) {
        set.moveTo((i * 37) % set.recordCount());
        set.edit();
        set.setValue(QStringLiteral("Note"), QStringLiteral("modifica %1").arg(i));
        clock.start();
        set.confirm();
        journal.confirmed();
        edited.append(clock.nsecsElapsed() / 1e6);
    }
    clock.start();
    journal.waitForDisk();
    std::printf("confirm_10000_plain_median: %.3f ms\n", percentile(plain, 0.5));
    std::printf("confirm_10000_journal_median: %.3f ms\n", percentile(journaled, 0.5));
    std::printf("confirm_10000_journal_p99: %.3f ms\n", percentile(journaled, 0.99));
    std::printf("confirm_10000_journal_max: %.3f ms\n", percentile(journaled, 1.0));
    std::printf("edit_confirm_10000_journal_median: %.3f ms\n", percentile(edited, 0.5));
    std::printf("edit_confirm_10000_journal_max: %.3f ms\n", percentile(edited, 1.0));
    std::printf("journal_rewrites: %d count\n", journal.rewrites());
    std::printf("journal_size: %.2f MB\n", QFileInfo(path).size() / 1048576.0);

    clock.start();
    const auto recovered = JournalReader::read(path);
    Raccomanda back;
    JournalReader::restore(recovered, back);
    std::printf("recover_10000: %.1f ms\n", clock.nsecsElapsed() / 1e6);
    std::printf("recovered_letters: %d count\n", back.recordCount());
    journal.finish();
    return 0;
}
