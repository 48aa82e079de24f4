// Child of the kill test: types and confirms letters with the journal on,
// saying after each step how far it got, until it is killed.
#include "KillScript.h"
#include "recovery/LetterJournal.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    velmora::letters::WorkingSet set;
    set.open();
    velmora::recovery::LetterJournal journal(QString::fromLocal8Bit(argv[1]));
    if (!journal.attach(set))
        return 3;
    for (int i = 1;; ++i) {
        killscript::step(set, i);
        journal.confirmed();
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}
