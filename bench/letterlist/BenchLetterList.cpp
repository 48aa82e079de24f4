// The list of the set at a glance with 100,000 letters: opening it, sorting it and
// narrowing it key by key. Prints one figure per line as "name: value unit".
#include "app/LetterListPanel.h"
#include "letters/WorkingSet.h"
#include "ui/TableGrid.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <ctime>

// The machine is shared: the figures are this thread's processor time, which other
// programs running at the same moment do not inflate.
class CpuTimer {
public:
    // restart simply starts again. The count is this thread's processor time since the last start,
    // in nanoseconds.
    void start() { m_start = now(); }
    void restart() { start(); }
    qint64 nsecsElapsed() const { return now() - m_start; }

private:
    static qint64 now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        // The seconds are widened to 64 bits before the multiplication, so the product does not
        // overflow.
        return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    }
    qint64 m_start = 0;
};

using velmora::letters::WorkingSet;

int main(int argc, char *argv[])
{
    // offscreen is set only when no platform has been chosen, so an explicit choice is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 100000;

    const QStringList surnames = {QStringLiteral("Rossi"),   QStringLiteral("Bianchi"), QStringLiteral("Esposito"),
                                  QStringLiteral("Colombo"), QStringLiteral("Ricci"),   QStringLiteral("Marino"),
                                  QStringLiteral("Greco"),   QStringLiteral("Bruno"),   QStringLiteral("Gallo"),
                                  QStringLiteral("Conti"),   QStringLiteral("De Luca"), QStringLiteral("Mancini")};
    const QStringList names = {QStringLiteral("Mario"),   QStringLiteral("Anna"),      QStringLiteral("Giuseppe"),
                               QStringLiteral("Lucia"),   QStringLiteral("Francesco"), QStringLiteral("Giulia"),
                               QStringLiteral("Antonio"), QStringLiteral("Chiara")};
    const QStringList cities = {QStringLiteral("ROMA"),    QStringLiteral("MILANO"),  QStringLiteral("NAPOLI"),
                                QStringLiteral("TORINO"),  QStringLiteral("PALERMO"), QStringLiteral("GENOVA"),
                                QStringLiteral("BOLOGNA"), QStringLiteral("FIRENZE"), QStringLiteral("ROVIGO")};
    const QStringList provinces = {QStringLiteral("RM"), QStringLiteral("MI"), QStringLiteral("NA"),
                                   QStringLiteral("TO"), QStringLiteral("PA"), QStringLiteral("GE"),
                                   QStringLiteral("BO"), QStringLiteral("FI"), QStringLiteral("RO")};
    WorkingSet set;
    set.open();
    // Controls stay off while the letters are filled in, and are turned back on before the first
    // letter is made current.
    set.disableControls();
    for (int i = 0; i < count; ++i) {
        set.newLetter();
        // For example, letter 42 gets "200000000042" and "Greco Antonio 42" (surname 42 % 12 = 6,
        // name 42 / 7 % 8 = 6), with GENOVA and GE. City and province share one index, so they
        // stay paired.
        set.setValue(QStringLiteral("NumRaccomandata"), QStringLiteral("2000%1").arg(i, 8, 10, QLatin1Char('0')));
        set.setValue(QStringLiteral("Destinatario"),
                     surnames.at(i % surnames.size()) + QLatin1Char(' ') + names.at((i / 7) % names.size())
                         + QStringLiteral(" %1").arg(i));
        set.setValue(QStringLiteral("Des_Comune"), cities.at((i / 3) % cities.size()));
        set.setValue(QStringLiteral("Des_Provincia"), provinces.at((i / 3) % provinces.size()));
        set.setValue(QStringLiteral("AR"), i % 2 == 0);
        set.setValue(QStringLiteral("Assegno"), i % 5 == 0);
        // Only every fifth letter has an amount on the cheque; the others hold a null value.
        set.setValue(QStringLiteral("AssegnoEuro"), (i % 5 == 0) ? 10.0 + i % 300 : QVariant());
        set.confirm();
    }
    set.enableControls();
    set.first();

    CpuTimer t;
    {
        velmora::letters::LetterListIndex index(&set);
        // The first search is set before the clock starts, so the first rows() call bears what is
        // printed as index_build_and_first_search. The next figure measures narrowing from "r" to
        // "ro".
        index.setSearch(QStringLiteral("r"));
        t.start();
        const auto first = index.rows();
        const double firstMs = t.nsecsElapsed() / 1e6;
        t.restart();
        index.setSearch(QStringLiteral("ro"));
        const auto second = index.rows();
        std::printf("index_build_and_first_search: %.1f ms\nindex_next_search: %.1f ms\n", firstMs,
                    t.nsecsElapsed() / 1e6);
    }
    t.start();
    velmora::app::LetterListPanel panel(&set, 106);
    panel.resize(520, 600);
    panel.show();
    QApplication::processEvents();
    // The opening time covers building the panel, showing it and handling the events that follow.
    const double openMs = t.nsecsElapsed() / 1e6;

    // Typing a search one key at a time, each key shown before the next.
    const QString typed = QStringLiteral("rossi mario 9");
    QList<double> keys;
    // The search box gets the prefixes "r", "ro" and so on up to all 13 characters, and each is
    // timed together with the events it causes.
    for (int i = 1; i <= typed.size(); ++i) {
        t.restart();
        panel.searchBox()->setText(typed.left(i));
        QApplication::processEvents();
        keys.append(t.nsecsElapsed() / 1e6);
    }
    // Rows still shown once the whole text has been typed.
    const int matched = panel.grid()->model()->rowCount();
    t.restart();
    // Erasing goes from 12 characters down to none; it is timed as a whole and divided by the 13
    // keys.
    for (int i = typed.size() - 1; i >= 0; --i) {
        panel.searchBox()->setText(typed.left(i));
        QApplication::processEvents();
    }
    const double eraseMs = t.nsecsElapsed() / 1e6 / typed.size();

    t.restart();
    // Column 2 is the one printed as sort_by_recipient, and the search box is empty at this point.
    panel.sortByColumn(2);
    QApplication::processEvents();
    const double sortMs = t.nsecsElapsed() / 1e6;
    // Filtering a sorted list keeps the sort and costs the same pass.
    t.restart();
    // The whole word is set in one step on the sorted list.
    panel.searchBox()->setText(QStringLiteral("roma"));
    QApplication::processEvents();
    const double sortedKeyMs = t.nsecsElapsed() / 1e6;

    double sum = 0;
    for (double k : keys)
        sum += k;
    std::printf("letters: %d count\n", count);
    std::printf("list_open: %.1f ms\n", openMs);
    std::printf("filter_first_key: %.1f ms\n", keys.first());
    // keys holds one time per character typed, so it is never empty here.
    std::printf("filter_key_max: %.1f ms\n", *std::max_element(keys.begin(), keys.end()));
    std::printf("filter_key_mean: %.1f ms\n", sum / keys.size());
    std::printf("filter_erase_key_mean: %.1f ms\n", eraseMs);
    std::printf("filter_matches: %d rows\n", matched);
    std::printf("sort_by_recipient: %.1f ms\n", sortMs);
    std::printf("filter_key_sorted: %.1f ms\n", sortedKeyMs);
    return 0;
}
