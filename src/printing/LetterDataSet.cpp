#include "printing/LetterDataSet.h"

#include <QDate>

namespace velmora::printing {

LetterDataSet::LetterDataSet(letters::WorkingSet &letters)
    : TableDataSet(letters)
{
}

bool LetterDataSet::walkedBy(const report::Report &layout)
{
    const QString letters = dataSetName();
    auto isLetters = [&](const QString &name) {
        if (name.compare(letters, Qt::CaseInsensitive) == 0)
            return true;
        // A band may name the dataset component, which the binding knows by its other name.
        for (const report::ReportDataSetRef &ref : layout.datasets) {
            const bool named = ref.dataSet.compare(name, Qt::CaseInsensitive) == 0
                || ref.dataSetName.compare(name, Qt::CaseInsensitive) == 0;
            if (named
                && (ref.dataSet.compare(letters, Qt::CaseInsensitive) == 0
                    || ref.dataSetName.compare(letters, Qt::CaseInsensitive) == 0))
                return true;
        }
        return false;
    };
    for (const report::ReportPage &page : layout.pages) {
        for (const report::Band &band : page.bands) {
            if (!band.isDataBand() || band.rowCount > 0)
                continue;
            if ((!band.dataSetName.isEmpty() && isLetters(band.dataSetName))
                || (!band.dataSet.isEmpty() && isLetters(band.dataSet)))
                return true;
        }
    }
    return false;
}

} // namespace velmora::printing

namespace velmora::printing {

report::DataCatalog LetterDataSet::catalog()
{
    report::DataCatalog::DataSet letters;
    letters.name = dataSetName();
    for (const table::FieldDef &field : letters::WorkingSet::letterFields())
        letters.fields.append({field.name, field.type == table::FieldType::String ? field.size : 0});
    // Three letters for the editor's preview when the working set is empty:
    // short and long names, a parcel with cash on delivery, one abroad.
    struct Sample {
        const char *name, *address, *number, *cap, *city, *province, *country;
        bool airMail, receipt, cash;
        double cashAmount;
        bool letter, parcel, insured;
        double insuredAmount;
        const char *note;
    };
    static const Sample samples[] = {
        {"Mario Rossi", "Via Roma", "1", "00184", "ROMA", "RM", "", false, true, false, 0, true, false, false, 0, ""},
        {"Studio Associato Bianchi Verdi & Partners S.r.l.", "Corso Vittorio Emanuele II", "112/B", "20122", "MILANO",
         "MI", "", false, true, true, 1250.50, false, true, false, 0, "Consegnare entro le 12"},
        {"Anna Esposito", "Rue de la Paix", "7", "75002", "PARIS", "", "FRANCIA", true, false, false, 0, true, false,
         true, 300, ""},
    };
    const QDate today = QDate::currentDate();
    int recId = 1;
    for (const Sample &s : samples) {
        const QVariantList row = {recId++,
                                  QStringLiteral("RR%1").arg(123456780 + recId),
                                  QString::fromUtf8(s.name),
                                  QString::fromUtf8(s.address),
                                  QString::fromUtf8(s.number),
                                  QString::fromUtf8(s.cap),
                                  QString::fromUtf8(s.city),
                                  QString::fromUtf8(s.province),
                                  QStringLiteral("Velmora S.p.A."),
                                  QStringLiteral("Via Garibaldi"),
                                  QStringLiteral("25"),
                                  QStringLiteral("43011"),
                                  QStringLiteral("BUSSETO"),
                                  QStringLiteral("PR"),
                                  s.airMail,
                                  s.receipt,
                                  s.cash,
                                  s.cashAmount,
                                  s.letter,
                                  s.parcel,
                                  s.insured,
                                  s.insuredAmount,
                                  QStringLiteral("Gentile Sig."),
                                  QString::fromUtf8(s.note),
                                  today,
                                  QStringLiteral("Busseto"),
                                  QString::fromUtf8(s.country),
                                  QString()};
        letters.sampleRows << row;
    }
    report::DataCatalog out;
    out.dataSets << letters;
    return out;
}

} // namespace velmora::printing
