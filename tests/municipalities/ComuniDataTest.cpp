#include "municipalities/Comuni.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

using namespace velmora;
using municipalities::Comuni;

// The list installed in the program folder by the build.
class ComuniDataTest : public QObject {
    Q_OBJECT

    table::Table m_comuni{Comuni::tableName(), Comuni::fields()};

    QSet<QString> postcodesOf(const QString &name, const QString &province)
    {
        QSet<QString> out;
        for (int r = 0; r < m_comuni.recordCount(); ++r) {
            if (m_comuni.rowValue(r, 1).toString() == name && m_comuni.rowValue(r, 2).toString() == province)
                out.insert(m_comuni.rowValue(r, 3).toString());
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!Comuni::open(m_comuni, QStringLiteral(VELMORA_PROGRAM_DIR)), "Comuni.d nella cartella del programma");
    }
    void everyMunicipality()
    {
        QSet<QString> distinct;
        for (int r = 0; r < m_comuni.recordCount(); ++r)
            distinct.insert(m_comuni.rowValue(r, 1).toString() + QLatin1Char('|') + m_comuni.rowValue(r, 2).toString());
        QVERIFY2(distinct.size() >= 7900, qPrintable(QString::number(distinct.size())));
        QCOMPARE(postcodesOf(QStringLiteral("BUSSETO"), QStringLiteral("PR")), QSet<QString>({"43011"}));
        QCOMPARE(postcodesOf(QStringLiteral("CANTÙ"), QStringLiteral("CO")), QSet<QString>({"22063"}));
        QCOMPARE(postcodesOf(QStringLiteral("FORLÌ"), QStringLiteral("FC")).size(), 2);
    }
    // Rome offers every postcode from 00118 to 00199 that the source lists.
    void romeHasEveryPostcodeOfTheSource()
    {
        QFile tsv(QStringLiteral(VELMORA_COMUNI_TSV));
        QVERIFY(tsv.open(QIODevice::ReadOnly));
        QSet<QString> listed;
        while (!tsv.atEnd()) {
            const QStringList cells = QString::fromUtf8(tsv.readLine()).trimmed().split(QLatin1Char('\t'));
            if (cells.size() == 3 && cells.at(0) == QLatin1String("ROMA") && cells.at(1) == QLatin1String("RM"))
                listed.insert(cells.at(2));
        }
        const QSet<QString> rome = postcodesOf(QStringLiteral("ROMA"), QStringLiteral("RM"));
        QCOMPARE(rome, listed);
        QVERIFY(rome.contains(QStringLiteral("00118")));
        QVERIFY(rome.contains(QStringLiteral("00199")));
        QVERIFY(rome.size() >= 80);
    }
};

QTEST_GUILESS_MAIN(ComuniDataTest)
#include "ComuniDataTest.moc"
