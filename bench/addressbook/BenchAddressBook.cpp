// The address-book window on a large book (100,000 entries, or the count given as the
// first argument): opening it, ordering by a title click, filtering with the search box
// keystroke by keystroke, and opening the municipality lookup on the installed list.
// Prints one figure per line.
#include "addressbook/AddressBook.h"
#include "addressbook/AnagraficaClienti.h"
#include "municipalities/Comuni_Form.h"
#include "ui/TableGrid.h"

#include "BookFill.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <ctime>

using namespace velmora;

namespace {

// Wall time, and the processor time of this process: the machine the figures come from
// may be busy with other work, and the processor time shows what the program itself spent.
struct Stopwatch {
    QElapsedTimer wall;
    double cpuStart = 0;
    static double cpuNow()
    {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }
    void start()
    {
        wall.start();
        cpuStart = cpuNow();
    }
    void restart() { start(); }
    double cpu() const { return cpuNow() - cpuStart; }
};

double ms(const Stopwatch &t)
{
    return t.wall.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    addressbook::AddressBook data(dir.path());
    data.clienti().open();
    bench::fillBook(data.clienti(), count);

    Stopwatch t;
    t.start();
    auto *window = new addressbook::TAnagaClienti(data, QStringLiteral(VELMORA_PROGRAM_DIR));
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QApplication::processEvents();
    out << "window_open_" << count << ": " << ms(t) << " ms\n";
    out << "window_open_" << count << "_cpu: " << t.cpu() << " ms\n";

    ui::TableGrid *list = window->list();
    double worstOrder = 0;
    double worstOrderCpu = 0;
    for (int column : {1, 0, 2, 4}) {
        t.restart();
        QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {}, list->titleRect(column).center());
        list->viewport()->repaint();
        const double each = ms(t);
        worstOrderCpu = qMax(worstOrderCpu, t.cpu());
        out << "title_click_order_" << list->model()->headerData(column, Qt::Horizontal).toString() << ": " << each
            << " ms\n";
        worstOrder = qMax(worstOrder, each);
    }
    // The sort alone, for comparison with the click.
    t.restart();
    data.clienti().setOrder(QStringLiteral("Cellulare"));
    out << "table_set_order_alone: " << ms(t) << " ms\n";
    out << "title_click_order_worst: " << worstOrder << " ms\n";
    out << "title_click_order_worst_cpu: " << worstOrderCpu << " ms\n";

    QLineEdit *box = window->searchBox();
    // Taking the focus works out the search keys of every entry.
    t.restart();
    QTest::mouseClick(box, Qt::LeftButton);
    out << "search_box_focus: " << ms(t) << " ms\n";
    double worstKey = 0;
    double worstKeyCpu = 0;
    double total = 0;
    int keys = 0;
    for (const QString &word : {QStringLiteral("rossi"), QStringLiteral("forli"), QStringLiteral("a01h")}) {
        box->clear();
        for (QChar c : word) {
            t.restart();
            QTest::keyClick(box, c.toLatin1());
            list->viewport()->repaint();
            const double each = ms(t);
            worstKeyCpu = qMax(worstKeyCpu, t.cpu());
            worstKey = qMax(worstKey, each);
            total += each;
            ++keys;
        }
    }
    out << "search_keystroke_worst: " << worstKey << " ms\n";
    out << "search_keystroke_worst_cpu: " << worstKeyCpu << " ms\n";
    out << "search_keystroke_mean: " << total / keys << " ms\n";
    out << "search_rows_last: " << list->model()->rowCount() << " rows\n";
    box->clear();

    // The lookup on the list installed in the program folder.
    double worstLookup = 0;
    double worstLookupCpu = 0;
    int municipalityRows = 0;
    for (int i = 0; i < 3; ++i) {
        t.restart();
        municipalities::TFormComuni lookup(data.clienti(), QStringLiteral(VELMORA_PROGRAM_DIR), QStringLiteral("busse"),
                                           window);
        lookup.show();
        if (!QTest::qWaitForWindowExposed(&lookup))
            return 1;
        QApplication::processEvents();
        worstLookup = qMax(worstLookup, ms(t));
        worstLookupCpu = qMax(worstLookupCpu, t.cpu());
        municipalityRows = lookup.comuni().recordCount();
        lookup.close();
    }
    out << "lookup_open_worst: " << worstLookup << " ms\n";
    out << "lookup_open_worst_cpu: " << worstLookupCpu << " ms\n";
    out << "lookup_rows: " << municipalityRows << " rows\n";
    delete window;
    return 0;
}
