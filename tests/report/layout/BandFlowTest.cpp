// How bands flow down the pages: stretching and shifting, page breaks with
// headers printed again, groups with totals, data bands nested in others.
#include "common/PreparedItems.h"
#include "report/fr3/Fr3Reader.h"
#include "report/layout/ListDataSet.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/Units.h"
#include "report/paint/TextLayout.h"

#include <QtTest>

using namespace velmora::report;

namespace {

Report fixtureReport(const QString &name)
{
    const Fr3ReadResult read = Fr3Reader::readFile(QStringLiteral(VELMORA_TEST_DATA "/report/") + name);
    if (!read.ok())
        qWarning() << read.errorMessages();
    return read.report;
}

QStringList textsOf(const PreparedReport &r, int page)
{
    QStringList texts;
    for (const PreparedItem &item : r.pages.at(page).items)
        texts << r.objectOf(item).name + QLatin1Char('=') + item.text;
    return texts;
}

ReportObject *objectNamed(Report &report, const QString &name)
{
    for (ReportPage &page : report.pages)
        for (Band &band : page.bands)
            for (ReportObject &o : band.objects)
                if (o.name == name)
                    return &o;
    return nullptr;
}

// A 20 x 20 mm picture box named Foto, at 150 mm from the band's left.
ReportObject photoBox()
{
    ReportObject picture;
    picture.type = ReportObject::Type::Picture;
    picture.className = QStringLiteral("TfrxPictureView");
    picture.name = QStringLiteral("Foto");
    picture.left = 150;
    picture.width = 20;
    picture.height = 20;
    return picture;
}

Band *bandNamed(Report &report, const QString &name)
{
    for (ReportPage &page : report.pages)
        for (Band &band : page.bands)
            if (band.name == name)
                return &band;
    return nullptr;
}

bool near(double a, double b)
{
    return qAbs(a - b) < 0.01;
}

// The rows that belong to the master's current row (their first field
// equals the master's key), as a detail dataset follows its master.
class RowsOfMaster : public ReportDataSet {
public:
    RowsOfMaster(const QString &name, const QStringList &fields, const ListDataSet &master, const QString &key,
                 const QList<QVariantList> &rows)
        : m_name(name)
        , m_fields(fields)
        , m_master(master)
        , m_key(key)
        , m_all(rows)
    {
    }
    QString name() const override { return m_name; }
    QStringList fieldNames() const override { return m_fields; }
    void first() override
    {
        QVariant key;
        m_master.value(m_key, key);
        m_rows.clear();
        for (const QVariantList &row : m_all)
            if (row.at(0) == key)
                m_rows.append(row);
        m_at = 0;
    }
    void next() override { ++m_at; }
    bool eof() const override { return m_at >= m_rows.size(); }
    bool value(const QString &field, QVariant &out) const override
    {
        const int column = int(fieldNames().indexOf(field));
        if (column < 0 || eof())
            return column >= 0;
        out = m_rows.at(m_at).at(column);
        return true;
    }

private:
    QString m_name;
    QStringList m_fields;
    const ListDataSet &m_master;
    QString m_key;
    QList<QVariantList> m_all;
    QList<QVariantList> m_rows;
    qsizetype m_at = 0;
};

} // namespace

class TestBandFlow : public QObject {
    Q_OBJECT

private slots:
    void longAddressStretchesAndShifts();
    void bandThatDoesNotFitGoesOnWithItsHeader();
    void groupsWithCountAndSum();
    void detailsWithTheirHeaderAfterTheMaster();
    void subreportInsideABand();
    void endlessPageAndMirroredMargins();
    void headerKeptWithItsFirstRow();
    void bandThatMaySplitGoesOnOverThePage();
    void pageLeftOutWhenItsDataIsEmpty();
    void groupKeptTogetherStartsANewPage();
    void repeatedValues_data();
    void repeatedValues();
    void textFlowsIntoTheNextBox();
    void pageNumbersStartAgain();
    void endlessWidthGrowsThePage();
    void picturesFromAFieldOrAFile();
    void childBands_data();
    void childBands();
    void cancelledPreparationKeepsNoPage();
    void autoWidthBoxesKeepTheirDock();
    void largePicturesFromTheRowsStayWithinMemory();
};

void TestBandFlow::longAddressStretchesAndShifts()
{
    const Report layout = fixtureReport(QStringLiteral("stretch.fr3"));
    QVERIFY(!layout.pages.isEmpty());
    const QString address =
        QStringLiteral("Via dei Mille, scala B, interno 7, presso lo studio tecnico associato "
                       "Bianchi e Rossi, Centro direzionale Le Torri, edificio C, piano terzo, "
                       "ufficio spedizioni e protocollo generale, all'attenzione della "
                       "segreteria amministrativa e del servizio posta in arrivo e in partenza, 47121 Forlì (FC), "
                       "Italia, codice interno 0042");
    QVERIFY(address.size() >= 290);
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Destinatario"), QStringLiteral("Des_Indirizzo")});
    letters.setRows(
        {{QStringLiteral("Mario Rossi"), address}, {QStringLiteral("Anna Bianchi"), QStringLiteral("Via Roma 1")}});
    ReportPreparer preparer(layout);
    preparer.addDataSet(&letters);
    const PreparedReport r = preparer.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QCOMPARE(r.pages.size(), 1);

    // The band starts below the page header (10 mm) and the header (8 mm): 10 + 18 mm from the paper's top.
    const PreparedItem *box = itemsOf(r, 0, QStringLiteral("Indirizzo")).at(0);
    QVERIFY(near(box->rect.top(), 28));
    const ReportObject &look = r.objectOf(*box);
    const double grown = TextLayout::heightFor(address, look, 60);
    QVERIFY2(grown > 30, qPrintable(QString::number(grown)));
    QVERIFY(near(box->rect.height(), grown));
    // Every line of the address prints.
    QCOMPARE(TextLayout::layout(address, look, box->rect.width(), box->rect.height()).size(),
             TextLayout::breakLines(address, look, 60 - 2 * look.gapX).size());
    const double growth = grown - 5;
    // Below it: moved by the growth. Beside it, or asked not to move: in place.
    QVERIFY(near(itemsOf(r, 0, QStringLiteral("Sotto")).at(0)->rect.top(), 28 + 6 + growth));
    QVERIFY(near(itemsOf(r, 0, QStringLiteral("Accanto")).at(0)->rect.top(), 28 + 6));
    QVERIFY(near(itemsOf(r, 0, QStringLiteral("Fisso")).at(0)->rect.top(), 28 + 12));
    // Moved only as far as the box above now reaches into it.
    const double overlapped = itemsOf(r, 0, QStringLiteral("Sovrapposto")).at(0)->rect.top();
    QVERIFY2(near(overlapped, 28 + 6 + growth + 5), qPrintable(QString::number(overlapped)));
    // The band is as tall as its lowest object; the rule on its left side runs its whole height.
    const double bandHeight = 6 + growth + 5 + 5;
    QVERIFY(near(itemsOf(r, 0, QStringLiteral("Riga")).at(0)->rect.height(), bandHeight));
    // The second letter prints right under it, with the design's height.
    const PreparedItem *second = itemsOf(r, 0, QStringLiteral("Nome")).at(1);
    QCOMPARE(second->text, QStringLiteral("Anna Bianchi"));
    QVERIFY(near(second->rect.top(), 28 + bandHeight));
    QVERIFY(near(itemsOf(r, 0, QStringLiteral("Riga")).at(1)->rect.height(), 26));
}

void TestBandFlow::bandThatDoesNotFitGoesOnWithItsHeader()
{
    const Report layout = fixtureReport(QStringLiteral("stretch.fr3"));
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Destinatario"), QStringLiteral("Des_Indirizzo")});
    // Body: 277 mm less 8 of footer, less 18 of headers: 251 mm, nine bands of 26 mm.
    for (int i = 1; i <= 12; ++i)
        letters.appendRow({QStringLiteral("Destinatario %1").arg(i), QStringLiteral("Via %1").arg(i)});
    ReportPreparer preparer(layout);
    preparer.addDataSet(&letters);
    const PreparedReport r = preparer.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QCOMPARE(r.pages.size(), 2);
    QCOMPARE(itemsOf(r, 0, QStringLiteral("Nome")).size(), 9);
    // The last band on page 1 ends above the footer.
    QVERIFY(itemsOf(r, 0, QStringLiteral("Nome")).last()->rect.top() + 26 <= 297 - 10 - 8 + 0.01);
    // Page 2: page header, the header again, then the tenth letter.
    QVERIFY(near(itemOf(r, 1, QStringLiteral("Intestazione"))->rect.top(), 10));
    QVERIFY(near(itemOf(r, 1, QStringLiteral("Colonne"))->rect.top(), 20));
    QCOMPARE(itemOf(r, 1, QStringLiteral("Nome"))->text, QStringLiteral("Destinatario 10"));
    QVERIFY(near(itemOf(r, 1, QStringLiteral("Nome"))->rect.top(), 28));
    QCOMPARE(itemOf(r, 1, QStringLiteral("Pagina"))->text, QStringLiteral("Pagina 2 di 2"));
    QVERIFY(near(itemOf(r, 1, QStringLiteral("Pagina"))->rect.top(), 297 - 10 - 8));

    // No page header on the first page, no page footer on the last.
    Report layout2 = fixtureReport(QStringLiteral("stretch.fr3"));
    for (Band &b : layout2.pages[0].bands) {
        if (b.kind == Band::Kind::PageHeader)
            b.attributes.set(QStringLiteral("PrintOnFirstPage"), QStringLiteral("False"));
        if (b.kind == Band::Kind::PageFooter)
            b.attributes.set(QStringLiteral("PrintOnLastPage"), QStringLiteral("False"));
    }
    letters.first();
    ReportPreparer second(layout2);
    second.addDataSet(&letters);
    const PreparedReport s = second.prepare();
    QCOMPARE(s.pages.size(), 2);
    QVERIFY(!itemOf(s, 0, QStringLiteral("Intestazione")));
    QVERIFY(near(itemOf(s, 0, QStringLiteral("Colonne"))->rect.top(), 10));
    QVERIFY(itemOf(s, 0, QStringLiteral("Pagina")));
    QVERIFY(itemOf(s, 1, QStringLiteral("Intestazione")));
    QVERIFY(!itemOf(s, 1, QStringLiteral("Pagina")));
}

void TestBandFlow::groupsWithCountAndSum()
{
    const Report layout = fixtureReport(QStringLiteral("groups.fr3"));
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Mittente"), QStringLiteral("Destinatario"), QStringLiteral("AssegnoEuro")});
    letters.setRows({{QStringLiteral("Comune di Forlì"), QStringLiteral("Mario Rossi"), 10.5},
                     {QStringLiteral("Comune di Forlì"), QStringLiteral("Anna Bianchi"), 1200.0},
                     {QStringLiteral("Comune di Forlì"), QStringLiteral("Luca Verdi"), QVariant()},
                     {QStringLiteral("Studio Neri"), QStringLiteral("Paola Gialli"), 4.25}});
    ReportPreparer preparer(layout);
    preparer.addDataSet(&letters);
    const PreparedReport r = preparer.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QStringList printed;
    for (const QString &t : textsOf(r, 0))
        if (!t.startsWith(QLatin1String("Destinatario")) && !t.startsWith(QLatin1String("Importo")))
            printed << t;
    QCOMPARE(printed,
             QStringList({QStringLiteral("Mittente=Comune di Forlì"), QStringLiteral("Conteggio=3 lettere"),
                          QStringLiteral("Somma=1.210,50"), QStringLiteral("Massimo=1200"),
                          QStringLiteral("Mittente=Studio Neri"), QStringLiteral("Conteggio=1 lettere"),
                          QStringLiteral("Somma=4,25"), QStringLiteral("Massimo=4,25"),
                          QStringLiteral("Totale=Totale: 4 lettere, 1214,75 euro, media 404,916666666667 4,25 1"),
                          QStringLiteral("Progressivo=1214,75")}));
    // The group footer sits right under the group's last row: 10 + 8 + 3 x 6 mm.
    QVERIFY(near(itemOf(r, 0, QStringLiteral("Conteggio"))->rect.top(), 36));
}

void TestBandFlow::detailsWithTheirHeaderAfterTheMaster()
{
    const Report layout = fixtureReport(QStringLiteral("masterdetail.fr3"));
    ListDataSet senders(QStringLiteral("Mittenti"), {QStringLiteral("Mittente")});
    senders.setRows(
        {{QStringLiteral("Comune di Forlì")}, {QStringLiteral("Studio Neri")}, {QStringLiteral("Nessuno")}});
    RowsOfMaster letters(QStringLiteral("Lettere"),
                         {QStringLiteral("Mittente"), QStringLiteral("Destinatario"), QStringLiteral("Importo")},
                         senders, QStringLiteral("Mittente"),
                         {{QStringLiteral("Comune di Forlì"), QStringLiteral("Mario Rossi"), 1},
                          {QStringLiteral("Studio Neri"), QStringLiteral("Paola Gialli"), 2},
                          {QStringLiteral("Comune di Forlì"), QStringLiteral("Anna Bianchi"), 0},
                          {QStringLiteral("Comune di Forlì"), QStringLiteral("Luca Verdi"), 3}});
    ReportPreparer preparer(layout);
    preparer.addDataSet(&senders);
    preparer.addDataSet(&letters);
    const PreparedReport r = preparer.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    // The detail's header and footer go with each sender that has letters;
    // the filter leaves out the letter without an amount.
    QCOMPARE(
        textsOf(r, 0),
        QStringList({QStringLiteral("Mittente=Comune di Forlì"),
                     QStringLiteral("Intestazione=Lettere di Comune di Forlì"), QStringLiteral("Lettera=Mario Rossi"),
                     QStringLiteral("Lettera=Luca Verdi"), QStringLiteral("Conta=2 lettere"),
                     QStringLiteral("Mittente=Studio Neri"), QStringLiteral("Intestazione=Lettere di Studio Neri"),
                     QStringLiteral("Lettera=Paola Gialli"), QStringLiteral("Conta=1 lettere"),
                     QStringLiteral("Mittente=Nessuno"), QStringLiteral("Fine=Mittenti: 3")}));
    // One below the other: master 8 mm, header 6, rows 5, footer 5.
    QVERIFY(near(itemsOf(r, 0, QStringLiteral("Lettera")).at(1)->rect.top(), 10 + 8 + 6 + 5));
    QVERIFY(near(itemsOf(r, 0, QStringLiteral("Mittente")).at(1)->rect.top(), 10 + 8 + 6 + 5 + 5 + 5));
}

void TestBandFlow::subreportInsideABand()
{
    const Report layout = fixtureReport(QStringLiteral("subreport.fr3"));
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("NumRaccomandata"), QStringLiteral("Destinatario")});
    letters.setRows({{QStringLiteral("R1"), QStringLiteral("Mario Rossi")},
                     {QStringLiteral("R2"), QStringLiteral("Anna Bianchi")}});
    RowsOfMaster services(QStringLiteral("Servizi"), {QStringLiteral("NumRaccomandata"), QStringLiteral("Servizio")},
                          letters, QStringLiteral("NumRaccomandata"),
                          {{QStringLiteral("R1"), QStringLiteral("Ricevuta di ritorno")},
                           {QStringLiteral("R1"), QStringLiteral("Assicurata")},
                           {QStringLiteral("R1"), QStringLiteral("Contrassegno")},
                           {QStringLiteral("R2"), QStringLiteral("Posta prioritaria")}});
    ReportPreparer preparer(layout);
    preparer.addDataSet(&letters);
    preparer.addDataSet(&services);
    const PreparedReport r = preparer.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    // Page2 prints only inside the subreport.
    QCOMPARE(r.pages.size(), 1);
    QCOMPARE(textsOf(r, 0),
             QStringList({QStringLiteral("Destinatario=Mario Rossi"), QStringLiteral("Servizio=Ricevuta di ritorno"),
                          QStringLiteral("Servizio=Assicurata"), QStringLiteral("Servizio=Contrassegno"),
                          QStringLiteral("Destinatario=Anna Bianchi"), QStringLiteral("Servizio=Posta prioritaria"),
                          QStringLiteral("Fine=Fine elenco")}));
    // The services start at the subreport's box (100, 2 mm into the band) and go down 5 mm each.
    const QList<const PreparedItem *> lines = itemsOf(r, 0, QStringLiteral("Servizio"));
    QVERIFY(near(lines.at(0)->rect.left(), 10 + 100));
    QVERIFY(near(lines.at(0)->rect.top(), 10 + 2));
    QVERIFY(near(lines.at(2)->rect.top(), 10 + 2 + 10));
    // The band grows to hold them: the next letter starts below the third service.
    QVERIFY(near(itemsOf(r, 0, QStringLiteral("Destinatario")).at(1)->rect.top(), 10 + 2 + 15));
    // A band with room enough keeps its own height (10 mm).
    QVERIFY(near(itemOf(r, 0, QStringLiteral("Fine"))->rect.top(), 10 + 17 + 10));
}

void TestBandFlow::endlessPageAndMirroredMargins()
{
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Destinatario"), QStringLiteral("Des_Indirizzo")});
    for (int i = 1; i <= 12; ++i)
        letters.appendRow({QStringLiteral("Destinatario %1").arg(i), QStringLiteral("Via %1").arg(i)});

    // A till roll: one page as long as the twelve bands, the footer right after them.
    Report endless = fixtureReport(QStringLiteral("stretch.fr3"));
    endless.pages[0].attributes.set(QStringLiteral("EndlessHeight"), QStringLiteral("True"));
    ReportPreparer roll(endless);
    roll.addDataSet(&letters);
    const PreparedReport r = roll.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QCOMPARE(r.pages.size(), 1);
    QCOMPARE(itemsOf(r, 0, QStringLiteral("Nome")).size(), 12);
    QVERIFY(near(itemOf(r, 0, QStringLiteral("Pagina"))->rect.top(), 10 + 18 + 12 * 26));
    QVERIFY(near(r.pages.at(0).height, 10 + 18 + 12 * 26 + 8 + 10));
    QCOMPARE(itemOf(r, 0, QStringLiteral("Pagina"))->text, QStringLiteral("Pagina 1 di 1"));

    // Mirrored margins: the even page takes the right margin (25 mm) on its left.
    Report mirrored = fixtureReport(QStringLiteral("stretch.fr3"));
    mirrored.pages[0].attributes.set(QStringLiteral("MirrorMargins"), QStringLiteral("True"));
    mirrored.pages[0].rightMargin = 25;
    letters.first();
    ReportPreparer book(mirrored);
    book.addDataSet(&letters);
    const PreparedReport m = book.prepare();
    QCOMPARE(m.pages.size(), 2);
    QVERIFY(near(itemOf(m, 0, QStringLiteral("Nome"))->rect.left(), 10));
    QVERIFY(near(itemOf(m, 1, QStringLiteral("Nome"))->rect.left(), 25));
    QVERIFY(near(itemOf(m, 1, QStringLiteral("Pagina"))->rect.left(), 25));
}

void TestBandFlow::headerKeptWithItsFirstRow()
{
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Destinatario"), QStringLiteral("Des_Indirizzo")});
    letters.setRows({{QStringLiteral("Mario Rossi"), QStringLiteral("Via Roma 1")}});
    for (const bool keep : {false, true}) {
        // A title of 240 mm leaves room for the header (8 mm) but not for the first row (26 mm).
        Report layout = fixtureReport(QStringLiteral("stretch.fr3"));
        Band title;
        title.kind = Band::Kind::ReportTitle;
        title.className = Band::classForKind(title.kind);
        title.name = QStringLiteral("ReportTitle1");
        title.height = 240;
        title.width = 190;
        layout.pages[0].bands.prepend(title);
        for (Band &b : layout.pages[0].bands)
            if (b.name == QLatin1String("MasterData1") && keep)
                b.attributes.set(QStringLiteral("KeepHeader"), QStringLiteral("True"));
        letters.first();
        ReportPreparer preparer(layout);
        preparer.addDataSet(&letters);
        const PreparedReport r = preparer.prepare();
        QCOMPARE(r.pages.size(), 2);
        QVERIFY(itemOf(r, 1, QStringLiteral("Nome")));
        // Kept: the header leaves page 1 with the row. Not kept: it stays there alone
        // (and, as it asks to be reprinted, comes again on page 2).
        QCOMPARE(itemOf(r, 0, QStringLiteral("Colonne")) == nullptr, keep);
        QCOMPARE(itemsOf(r, 1, QStringLiteral("Colonne")).size(), 1);
    }
}

void TestBandFlow::bandThatMaySplitGoesOnOverThePage()
{
    // Six letters fill page 1 down to 184 mm from the paper's top (28 + 6 x 26);
    // the seventh has an address about 92 mm tall, which fits above the footer
    // (at 279 mm) while the box under it does not.
    Report layout = fixtureReport(QStringLiteral("stretch.fr3"));
    for (Band &b : layout.pages[0].bands)
        if (b.name == QLatin1String("MasterData1"))
            b.attributes.set(QStringLiteral("AllowSplit"), QStringLiteral("True"));
    ReportObject look;
    look.font.name = QStringLiteral("Arial");
    QString address;
    for (int i = 1; TextLayout::heightFor(address, look, 60) < 89.5; ++i)
        address += QStringLiteral("riga %1 ").arg(i);
    const double tall = TextLayout::heightFor(address, look, 60);
    QVERIFY2(tall < 94.5, qPrintable(QString::number(tall)));
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Destinatario"), QStringLiteral("Des_Indirizzo")});
    for (int i = 1; i <= 6; ++i)
        letters.appendRow({QStringLiteral("Lettera %1").arg(i), QStringLiteral("Via Roma %1").arg(i)});
    letters.appendRow({QStringLiteral("Lunga"), address});
    letters.appendRow({QStringLiteral("Dopo"), QStringLiteral("Via Milano")});
    ReportPreparer preparer(layout);
    preparer.addDataSet(&letters);
    const PreparedReport r = preparer.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QCOMPARE(r.pages.size(), 2);
    // Page 1: the seventh letter starts there, with its whole address.
    QCOMPARE(itemsOf(r, 0, QStringLiteral("Nome")).size(), 7);
    QCOMPARE(itemsOf(r, 0, QStringLiteral("Indirizzo")).size(), 7);
    QVERIFY(near(itemsOf(r, 0, QStringLiteral("Indirizzo")).last()->rect.height(), tall));
    QCOMPARE(itemsOf(r, 0, QStringLiteral("Sotto")).size(), 6);
    // Its side rule runs to the page's foot and goes on at the top of page 2.
    QVERIFY(near(itemsOf(r, 0, QStringLiteral("Riga")).last()->rect.bottom(), 297 - 10 - 8));
    QVERIFY(near(itemOf(r, 1, QStringLiteral("Riga"))->rect.top(), 28));
    // Page 2, under the headers: the rest of the seventh letter, then the eighth.
    const PreparedItem *below = itemOf(r, 1, QStringLiteral("Sotto"));
    QVERIFY(below);
    QVERIFY2(below->rect.top() >= 28 - 0.01 && below->rect.top() < 28 + 6,
             qPrintable(QString::number(below->rect.top())));
    QCOMPARE(itemOf(r, 1, QStringLiteral("Nome"))->text, QStringLiteral("Dopo"));
    QVERIFY(itemOf(r, 1, QStringLiteral("Nome"))->rect.top()
            >= itemOf(r, 1, QStringLiteral("Sovrapposto"))->rect.bottom() - 0.01);
    for (const PreparedItem &item : r.pages.at(0).items)
        if (r.objectOf(item).name != QLatin1String("Pagina"))
            QVERIFY2(item.rect.bottom() <= 297 - 10 - 8 + 0.01, qPrintable(r.objectOf(item).name));
}

void TestBandFlow::pageLeftOutWhenItsDataIsEmpty()
{
    Report layout = fixtureReport(QStringLiteral("groups.fr3"));
    layout.pages[0].attributes.set(QStringLiteral("PrintIfEmpty"), QStringLiteral("False"));
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Mittente"), QStringLiteral("Destinatario"), QStringLiteral("AssegnoEuro")});
    ReportPreparer none(layout);
    none.addDataSet(&letters);
    QCOMPARE(none.prepare().pages.size(), 0);
    letters.appendRow({QStringLiteral("Studio Neri"), QStringLiteral("Paola Gialli"), 4.25});
    ReportPreparer one(layout);
    one.addDataSet(&letters);
    QCOMPARE(one.prepare().pages.size(), 1);
}

void TestBandFlow::groupKeptTogetherStartsANewPage()
{
    // Groups of 30, 20 and 50 letters: header 8 mm, rows 6 mm, footer 6 mm; the
    // page holds 277 mm. The second group (134 mm) starts at 194 mm and does not
    // fit; the third (314 mm) does not fit any page.
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Mittente"), QStringLiteral("Destinatario"), QStringLiteral("AssegnoEuro")});
    const QList<QPair<QString, int>> groups = {
        {QStringLiteral("A"), 30}, {QStringLiteral("B"), 20}, {QStringLiteral("C"), 50}};
    for (const auto &[sender, count] : groups)
        for (int i = 1; i <= count; ++i)
            letters.appendRow({sender, QStringLiteral("%1 %2").arg(sender).arg(i), 1.0});
    for (const bool keep : {false, true}) {
        Report layout = fixtureReport(QStringLiteral("groups.fr3"));
        if (keep)
            bandNamed(layout, QStringLiteral("GroupHeader1"))
                ->attributes.set(QStringLiteral("KeepTogether"), QStringLiteral("True"));
        letters.first();
        ReportPreparer preparer(layout);
        preparer.addDataSet(&letters);
        const PreparedReport r = preparer.prepare();
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
        int rows = 0;
        for (int p = 0; p < r.pages.size(); ++p)
            rows += int(itemsOf(r, p, QStringLiteral("Destinatario")).size());
        QCOMPARE(rows, 100);
        const QList<const PreparedItem *> headers = itemsOf(r, 0, QStringLiteral("Mittente"));
        if (!keep) {
            // B begins under A and goes on over the page.
            QCOMPARE(headers.size(), 2);
            QVERIFY(near(headers.at(1)->rect.top(), 10 + 194));
            continue;
        }
        // Kept: B moves whole to page 2 with its footer under its last row.
        QCOMPARE(headers.size(), 1);
        QCOMPARE(itemsOf(r, 0, QStringLiteral("Destinatario")).size(), 30);
        QVERIFY(near(itemsOf(r, 0, QStringLiteral("Conteggio")).at(0)->rect.top(), 10 + 8 + 180));
        QCOMPARE(itemOf(r, 1, QStringLiteral("Mittente"))->text, QStringLiteral("B"));
        QVERIFY(near(itemOf(r, 1, QStringLiteral("Mittente"))->rect.top(), 10));
        QCOMPARE(itemOf(r, 1, QStringLiteral("Destinatario"))->text, QStringLiteral("B 1"));
        QVERIFY(near(itemOf(r, 1, QStringLiteral("Destinatario"))->rect.top(), 18));
        QCOMPARE(itemOf(r, 1, QStringLiteral("Conteggio"))->text, QStringLiteral("20 lettere"));
        QVERIFY(near(itemOf(r, 1, QStringLiteral("Conteggio"))->rect.top(), 10 + 8 + 120));
        // C is taller than a page: it starts at the top of page 3 and breaks as usual.
        QCOMPARE(itemsOf(r, 1, QStringLiteral("Mittente")).size(), 1);
        QCOMPARE(itemOf(r, 2, QStringLiteral("Mittente"))->text, QStringLiteral("C"));
        QVERIFY(near(itemOf(r, 2, QStringLiteral("Mittente"))->rect.top(), 10));
        QCOMPARE(r.pages.size(), 4);
        for (const PreparedPage &page : r.pages)
            for (const PreparedItem &item : page.items)
                QVERIFY(item.rect.bottom() <= 297 - 10 + 0.01);
    }
}

void TestBandFlow::repeatedValues_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("texts"); // the recipient boxes printed on page 1
    QTest::addColumn<double>("firstHeight"); // the first box's height, mm
    QTest::addColumn<QString>("secondPageFirst"); // the first recipient on page 2
    QTest::newRow("show") << QStringLiteral("dmShow") << QStringList{"Rossi", "Rossi", "Rossi", "Bianchi"} << 5.0
                          << "Bianchi";
    QTest::newRow("hide") << QStringLiteral("dmHide") << QStringList{"Rossi", "Bianchi"} << 5.0 << "Bianchi";
    QTest::newRow("clear") << QStringLiteral("dmClear") << QStringList{"Rossi", "", "", "Bianchi"} << 5.0 << "Bianchi";
    // Merged: one box over the three rows (two pitches of 6 mm and the box's 5 mm).
    QTest::newRow("merge") << QStringLiteral("dmMerge") << QStringList{"Rossi", "Bianchi"} << 17.0 << "Bianchi";
}

void TestBandFlow::repeatedValues()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, texts);
    QFETCH(double, firstHeight);
    QFETCH(QString, secondPageFirst);
    Report layout = fixtureReport(QStringLiteral("groups.fr3"));
    objectNamed(layout, QStringLiteral("Destinatario"))->attributes.set(QStringLiteral("Duplicates"), mode);
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Mittente"), QStringLiteral("Destinatario"), QStringLiteral("AssegnoEuro")});
    for (int i = 0; i < 3; ++i)
        letters.appendRow({QStringLiteral("A"), QStringLiteral("Rossi"), 1.0});
    // Bianchi fills page 1 (44 rows of 6 mm under the 8 mm header) and begins page 2:
    // a value repeated from the page before shows again.
    for (int i = 0; i < 42; ++i)
        letters.appendRow({QStringLiteral("A"), QStringLiteral("Bianchi"), 1.0});
    ReportPreparer preparer(layout);
    preparer.addDataSet(&letters);
    const PreparedReport r = preparer.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    QCOMPARE(r.pages.size(), 2);
    QStringList printed;
    for (const PreparedItem *item : itemsOf(r, 0, QStringLiteral("Destinatario")))
        if (printed.size() < texts.size())
            printed << item->text;
    QCOMPARE(printed, texts);
    QVERIFY(near(itemOf(r, 0, QStringLiteral("Destinatario"))->rect.height(), firstHeight));
    QVERIFY(near(itemsOf(r, 0, QStringLiteral("Destinatario")).at(1)->rect.top(),
                 mode == QLatin1String("dmHide") || mode == QLatin1String("dmMerge") ? 10 + 8 + 18 : 10 + 8 + 6));
    QCOMPARE(itemOf(r, 1, QStringLiteral("Destinatario"))->text, secondPageFirst);
}

void TestBandFlow::textFlowsIntoTheNextBox()
{
    // The name box (50 x 5 mm) holds one line; what is left goes on in "Sotto"
    // (60 x 5 mm) and from there in "Accanto", in place of their own texts.
    Report layout = fixtureReport(QStringLiteral("stretch.fr3"));
    objectNamed(layout, QStringLiteral("Nome"))->attributes.set(QStringLiteral("FlowTo"), QStringLiteral("Sotto"));
    objectNamed(layout, QStringLiteral("Sotto"))->attributes.set(QStringLiteral("FlowTo"), QStringLiteral("Accanto"));
    const QString name = QStringLiteral("Amministrazione condominiale del complesso residenziale Giardini di "
                                        "Sant'Agnese, scala B, all'attenzione del signor Mario Rossi");
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Destinatario"), QStringLiteral("Des_Indirizzo")});
    letters.setRows(
        {{name, QStringLiteral("Via Roma 1")}, {QStringLiteral("Anna Bianchi"), QStringLiteral("Via Po 2")}});
    ReportPreparer preparer(layout);
    preparer.addDataSet(&letters);
    const PreparedReport r = preparer.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    const QList<const PreparedItem *> names = itemsOf(r, 0, QStringLiteral("Nome"));
    const QList<const PreparedItem *> below = itemsOf(r, 0, QStringLiteral("Sotto"));
    const QList<const PreparedItem *> beside = itemsOf(r, 0, QStringLiteral("Accanto"));
    const ReportObject &look = r.objectOf(*names.at(0));
    QCOMPARE(TextLayout::breakLines(names.at(0)->text, look, 50 - 2 * look.gapX).size(), 1);
    QCOMPARE(TextLayout::breakLines(below.at(0)->text, look, 60 - 2 * look.gapX).size(), 1);
    QVERIFY(!beside.at(0)->text.isEmpty());
    QCOMPARE(names.at(0)->text + QLatin1Char(' ') + below.at(0)->text + QLatin1Char(' ') + beside.at(0)->text, name);
    // A name that fits leaves nothing to the next boxes: they print empty,
    // never their own placeholder texts.
    QCOMPARE(names.at(1)->text, QStringLiteral("Anna Bianchi"));
    QCOMPARE(below.size(), 1);
    QCOMPARE(beside.size(), 1);
}

void TestBandFlow::pageNumbersStartAgain()
{
    // Two report pages of two pages each; the second may number its own.
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Destinatario"), QStringLiteral("Des_Indirizzo")});
    for (int i = 1; i <= 12; ++i)
        letters.appendRow({QStringLiteral("Destinatario %1").arg(i), QStringLiteral("Via %1").arg(i)});
    for (const bool reset : {false, true}) {
        Report layout = fixtureReport(QStringLiteral("stretch.fr3"));
        ReportPage second = layout.pages.at(0);
        second.name = QStringLiteral("Page2");
        if (reset)
            second.attributes.set(QStringLiteral("ResetPageNumbers"), QStringLiteral("True"));
        layout.pages.append(second);
        letters.first();
        ReportPreparer preparer(layout);
        preparer.addDataSet(&letters);
        const PreparedReport r = preparer.prepare();
        QCOMPARE(r.pages.size(), 4);
        QStringList numbers;
        for (int p = 0; p < 4; ++p)
            numbers << itemOf(r, p, QStringLiteral("Pagina"))->text;
        const QStringList expected = reset
            ? QStringList{"Pagina 1 di 2", "Pagina 2 di 2", "Pagina 1 di 2", "Pagina 2 di 2"}
            : QStringList{"Pagina 1 di 4", "Pagina 2 di 4", "Pagina 3 di 4", "Pagina 4 di 4"};
        QCOMPARE(numbers, expected);
    }
}

void TestBandFlow::endlessWidthGrowsThePage()
{
    // "Accanto" (50 mm wide) moved 300 mm into its band: past the A4 paper.
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Destinatario"), QStringLiteral("Des_Indirizzo")});
    letters.setRows({{QStringLiteral("Mario Rossi"), QStringLiteral("Via Roma 1")}});
    for (const bool endless : {false, true}) {
        Report layout = fixtureReport(QStringLiteral("stretch.fr3"));
        objectNamed(layout, QStringLiteral("Accanto"))->left = 300;
        if (endless)
            layout.pages[0].attributes.set(QStringLiteral("EndlessWidth"), QStringLiteral("True"));
        letters.first();
        ReportPreparer preparer(layout);
        preparer.addDataSet(&letters);
        const PreparedReport r = preparer.prepare();
        QCOMPARE(r.pages.size(), 1);
        // Cut at the paper's edge, or the page as wide as what it holds with its right margin.
        QCOMPARE(itemOf(r, 0, QStringLiteral("Accanto")) != nullptr, endless);
        QVERIFY(near(r.pages.at(0).width, endless ? 10 + 300 + 50 + 10 : 210));
        QVERIFY(near(r.pages.at(0).height, 297));
    }
}

void TestBandFlow::picturesFromAFieldOrAFile()
{
    const auto png = [](QColor colour) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("timbro.png"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(png(Qt::green));
    out.close();

    Report layout = fixtureReport(QStringLiteral("stretch.fr3"));
    ReportObject picture = photoBox();
    picture.dataField = QStringLiteral("Foto");
    picture.dataSetName = QStringLiteral("frxDBDataset1");
    bandNamed(layout, QStringLiteral("MasterData1"))->objects.append(picture);
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Destinatario"), QStringLiteral("Des_Indirizzo"), QStringLiteral("Foto")});
    letters.setRows({{QStringLiteral("Rosso"), QString(), png(Qt::red)},
                     {QStringLiteral("Blu"), QString(), png(Qt::blue)},
                     {QStringLiteral("Rosso ancora"), QString(), png(Qt::red)},
                     {QStringLiteral("Da file"), QString(), file},
                     {QStringLiteral("Guasta"), QString(), QByteArray("not an image")},
                     {QStringLiteral("Mancante"), QString(), dir.filePath(QStringLiteral("manca.png"))}});
    ReportPreparer preparer(layout);
    preparer.addDataSet(&letters);
    const PreparedReport r = preparer.prepare();
    const QList<const PreparedItem *> pictures = itemsOf(r, 0, QStringLiteral("Foto"));
    QCOMPARE(pictures.size(), 6);
    const auto colourOf = [&](int i) { return QColor(r.pictures.value(pictures.at(i)->object).pixel(1, 1)); };
    QCOMPARE(colourOf(0), QColor(Qt::red));
    QCOMPARE(colourOf(1), QColor(Qt::blue));
    QCOMPARE(colourOf(3), QColor(Qt::green));
    // The same image is kept once.
    QCOMPARE(pictures.at(2)->object, pictures.at(0)->object);
    QVERIFY(near(pictures.at(1)->rect.left(), 10 + 150));
    // Bad data prints the empty box and says so, naming the object.
    QVERIFY(r.pictures.value(pictures.at(4)->object).isNull());
    QVERIFY(r.pictures.value(pictures.at(5)->object).isNull());
    QCOMPARE(r.errors.size(), 2);
    for (const QString &e : r.errors)
        QVERIFY2(e.contains(QStringLiteral("Foto")), qPrintable(e));
}

namespace {

Report fromText(const QByteArray &bands)
{
    const Fr3ReadResult read = Fr3Reader::readData(
        "<?xml version=\"1.0\"?>\n<TfrxReport><TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">"
        + bands + "</TfrxReportPage></TfrxReport>");
    if (!read.ok())
        qWarning() << read.errorMessages();
    return read.report;
}

QByteArray child(const char *name, int top, const char *next)
{
    return QByteArray("<TfrxChild Name=\"") + name + "\" Height=\"10\" Top=\"" + QByteArray::number(top) + "\" Child=\""
        + next + "\"><TfrxMemoView Name=\"" + name + "Testo\" Width=\"50\" Height=\"5\" Text=\"" + name
        + "\"/></TfrxChild>";
}

} // namespace

// A chain of child bands prints link by link, a child shared by two bands
// prints under each, and a ring of children is stopped, not followed for ever.
void TestBandFlow::childBands_data()
{
    QTest::addColumn<QByteArray>("bands");
    QTest::addColumn<QStringList>("printed"); // the children's texts in order, when not stopped
    QTest::addColumn<bool>("stopped");

    const QByteArray title = "<TfrxReportTitle Name=\"Titolo\" Height=\"10\" Top=\"0\" Child=\"Uno\"/>";
    QTest::newRow("chain") << title + child("Uno", 20, "Due") + child("Due", 40, "") << QStringList{"Uno", "Due"}
                           << false;
    QTest::newRow("shared child") << title + child("Uno", 20, "")
            + "<TfrxReportSummary Name=\"Fine\" Height=\"10\" Top=\"60\" Child=\"Uno\"/>"
                                  << QStringList{"Uno", "Uno"} << false;
    QTest::newRow("ring of two") << title + child("Uno", 20, "Due") + child("Due", 40, "Uno") << QStringList() << true;
    QTest::newRow("ring of three") << title + child("Uno", 20, "Due") + child("Due", 40, "Tre")
            + child("Tre", 60, "Due")
                                   << QStringList() << true;
}

void TestBandFlow::childBands()
{
    QFETCH(QByteArray, bands);
    QFETCH(QStringList, printed);
    QFETCH(bool, stopped);
    const Report report = fromText(bands);
    const PreparedReport r = ReportPreparer(report).prepare();
    QCOMPARE(r.stopped(), stopped);
    if (stopped) {
        QVERIFY(r.pages.isEmpty());
        QVERIFY2(r.stopReason.contains(QStringLiteral("si richiamano in cerchio")), qPrintable(r.stopReason));
        return;
    }
    QStringList texts;
    for (const PreparedItem &item : r.pages.at(0).items)
        texts << item.text;
    QCOMPARE(texts, printed);
}

// The preview's "Annulla": the preparation asks as it goes and stops.
void TestBandFlow::cancelledPreparationKeepsNoPage()
{
    const Report report =
        fromText("<TfrxMasterData Name=\"Dati\" Height=\"10\" Top=\"20\" RowCount=\"100000\">"
                 "<TfrxMemoView Name=\"Riga\" Width=\"50\" Height=\"5\" Text=\"[Line]\"/></TfrxMasterData>");
    ReportPreparer preparer(report);
    int asked = 0;
    preparer.setProgress([&](int pages) {
        ++asked;
        return pages < 20;
    });
    const PreparedReport r = preparer.prepare();
    QVERIFY(r.stopped());
    QVERIFY(r.pages.isEmpty());
    QCOMPARE(r.stopReason, QStringLiteral("Preparazione della stampa annullata."));
    QVERIFY(asked > 1 && asked < 100); // stopped soon after the answer, not at the end
}

QTEST_MAIN(TestBandFlow)

// A box that takes the width of its text keeps the side of the band it is docked to: a label
// docked right (as public templates dock their titles) ends at the band's right edge, one
// docked to the centre stays centred, one not docked keeps its left edge.
void TestBandFlow::autoWidthBoxesKeepTheirDock()
{
    const auto memo = [](const char *name, const char *dock, double left, double width) {
        return QStringLiteral("<TfrxMemoView Name=\"%1\" %2 Left=\"%3\" Top=\"0\" Width=\"%4\" Height=\"18,89765\" "
                              "AutoWidth=\"True\" Font.Height=\"-11\" Font.Name=\"Arial\" HAlign=\"haRight\" "
                              "ParentFont=\"False\" Text=\"Recibo do Pagador\"/>")
            .arg(QLatin1String(name), QLatin1String(dock), QString::number(left).replace(u'.', u','),
                 QString::number(width).replace(u'.', u','));
    };
    // The band is 190 mm wide (718.11 px at 96 to the inch), on a page with 10 mm margins.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.14\">"
                                       "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" "
                                       "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
                                       "<TfrxPageHeader Name=\"PageHeader1\" Height=\"30\" Left=\"0\" Top=\"0\" "
                                       "Width=\"718,11024\">")
        + memo("Destra", "Align=\"baRight\"", 483.77984, 234.33040)
        + memo("Centro", "Align=\"baCenter\"", 241.88976, 234.33072) + memo("Libero", "", 20, 234.33)
        + QStringLiteral("</TfrxPageHeader></TfrxReportPage></TfrxReport>");
    const Fr3ReadResult read = Fr3Reader::readData(xml.toUtf8());
    QVERIFY2(read.ok(), qPrintable(read.errorMessages().join(u'\n')));
    const PreparedReport r = ReportPreparer(read.report).prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
    const PreparedItem *right = itemOf(r, 0, QStringLiteral("Destra"));
    const PreparedItem *centre = itemOf(r, 0, QStringLiteral("Centro"));
    const PreparedItem *free = itemOf(r, 0, QStringLiteral("Libero"));
    QVERIFY(right && centre && free);
    // Each shrank to its text, far narrower than the 62 mm it was drawn with.
    for (const PreparedItem *item : {right, centre, free})
        QVERIFY2(item->rect.width() < 40, qPrintable(QString::number(item->rect.width())));
    QVERIFY2(qAbs(right->rect.right() - 200) < 0.25, qPrintable(QString::number(right->rect.right())));
    QVERIFY2(qAbs(centre->rect.toRectF().center().x() - 105) < 0.25,
             qPrintable(QString::number(centre->rect.toRectF().center().x())));
    QVERIFY2(qAbs(free->rect.left() - (10 + 20 * 25.4 / 96)) < 0.25, qPrintable(QString::number(free->rect.left())));
}

// Forty letters naming forty different large photos for a 20 mm box: each is kept at the size
// the box needs (300 dots to the inch), not as the camera made it, so the print holds a few
// megabytes instead of hundreds.
void TestBandFlow::largePicturesFromTheRowsStayWithinMemory()
{
    QTemporaryDir dir;
    Report layout = fixtureReport(QStringLiteral("stretch.fr3"));
    ReportObject picture = photoBox();
    picture.attributes.set(QStringLiteral("FileLink"), QStringLiteral("[frxDBDataset1.\"Foto\"]"));
    bandNamed(layout, QStringLiteral("MasterData1"))->objects.append(picture);
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("Destinatario"), QStringLiteral("Des_Indirizzo"), QStringLiteral("Foto")});
    for (int i = 0; i < 40; ++i) {
        QImage photo(1200, 1200, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 9, 200, 200));
        const QString path = dir.filePath(QStringLiteral("foto%1.png").arg(i));
        QVERIFY(photo.save(path));
        letters.appendRow({QStringLiteral("Destinatario %1").arg(i), QString(), path});
    }
    ReportPreparer preparer(layout);
    preparer.addDataSet(&letters);
    const PreparedReport r = preparer.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
    QCOMPARE(r.pictures.size(), 40);
    qint64 held = 0;
    for (const QImage &image : r.pictures) {
        QVERIFY2(image.width() <= 237 && image.height() <= 237, qPrintable(QString::number(image.width())));
        held += image.sizeInBytes();
    }
    QVERIFY2(held < 16 * 1024 * 1024, qPrintable(QString::number(held)));
    // Each letter shows its own photo.
    const QList<PreparedItem> &items = r.pages.at(0).items;
    QVERIFY(std::any_of(items.cbegin(), items.cend(), [&](const PreparedItem &item) {
        return r.pictures.contains(item.object)
            && QColor(r.pictures.value(item.object).pixel(1, 1)).hue() == QColor::fromHsv(0, 200, 200).hue();
    }));
}

#include "BandFlowTest.moc"
