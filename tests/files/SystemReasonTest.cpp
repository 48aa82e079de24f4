// The system's reasons for failed file operations, in Italian words a clerk can act on.
#include "files/SystemReason.h"

#include <QFile>
#include <QTest>

#include <cerrno>

using velmora::files::systemReason;

// Checks the mapping from error numbers, and from a QFile with or without a number, to Italian
// reasons.
class TestSystemReason : public QObject {
    Q_OBJECT

private slots:
    void fromErrorNumber_data();
    void fromErrorNumber();
    void fromQtFileWithoutNumber();
};

void TestSystemReason::fromErrorNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("reason");
    QTest::newRow("disco pieno") << ENOSPC << "il disco è pieno: liberare spazio e riprovare";
    // Several numbers share one text where the remedy is the same: quota with full disk, EPERM
    // with EACCES, and ENFILE with EMFILE.
    QTest::newRow("quota esaurita: stesso rimedio") << EDQUOT << "il disco è pieno: liberare spazio e riprovare";
    QTest::newRow("sola lettura") << EROFS
                                  << "il disco è di sola lettura: scegliere un'altra cartella o un altro disco";
    QTest::newRow("permesso negato") << EACCES << "accesso negato: mancano i permessi sul file o sulla cartella";
    QTest::newRow("operazione non permessa") << EPERM << "accesso negato: mancano i permessi sul file o sulla cartella";
    QTest::newRow("inesistente") << ENOENT << "il file o la cartella non esiste";
    QTest::newRow("un file nel percorso") << ENOTDIR << "una parte del percorso non è una cartella";
    QTest::newRow("cartella") << EISDIR << "il nome indica una cartella, non un file";
    QTest::newRow("nome troppo lungo") << ENAMETOOLONG
                                       << "il nome del file o del percorso è troppo lungo: sceglierne uno più breve";
    QTest::newRow("in uso") << EBUSY << "il file è in uso da un altro programma: chiuderlo e riprovare";
    // EWOULDBLOCK gets the same in-use text as EBUSY.
    QTest::newRow("bloccato") << EWOULDBLOCK << "il file è in uso da un altro programma: chiuderlo e riprovare";
    QTest::newRow("troppi file aperti") << EMFILE << "troppi file aperti: chiudere qualche programma e riprovare";
    QTest::newRow("troppi file nel sistema") << ENFILE << "troppi file aperti: chiudere qualche programma e riprovare";
    QTest::newRow("errore del disco") << EIO
                                      << "errore di lettura o scrittura sul disco o sulla rete: controllare il disco o "
                                         "la connessione e riprovare";
    // ESTALE, a stale handle on a network file system, gets its own network text.
    QTest::newRow("rete caduta") << ESTALE
                                 << "la cartella di rete non risponde: controllare la connessione e riprovare";
    // A number the table does not know is still Italian, never the system's English text.
    QTest::newRow("sconosciuto") << EPROTO << QStringLiteral("errore di sistema numero %1").arg(EPROTO);
    // Zero means no number was recorded. It gets a general disk-error text, not the unknown-number
    // one.
    QTest::newRow("nessun numero") << 0 << "errore del disco durante l'operazione";
}

void TestSystemReason::fromErrorNumber()
{
    QFETCH(int, number);
    QFETCH(QString, reason);
    // One comparison per row; the function takes the number alone.
    QCOMPARE(systemReason(number), reason);
}

// Without errno the kind of failure Qt recorded is named, in Italian.
void TestSystemReason::fromQtFileWithoutNumber()
{
    // The path's first folder does not exist, so the open fails and the QFile records an error.
    QFile missing(QStringLiteral("/nonexistent-folder/file"));
    QVERIFY(!missing.open(QIODevice::ReadOnly));
    // A non-zero number decides the text regardless of what the QFile recorded.
    QCOMPARE(systemReason(missing, ENOENT), QStringLiteral("il file o la cartella non esiste"));
    // With zero, the text falls back to the QFile's own error, here an open failure.
    QCOMPARE(systemReason(missing, 0), QStringLiteral("il file non può essere aperto"));
}

QTEST_GUILESS_MAIN(TestSystemReason)
#include "SystemReasonTest.moc"
