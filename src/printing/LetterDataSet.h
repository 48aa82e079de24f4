#pragma once

#include "letters/Raccomanda.h"
#include "report/layout/ReportDataSet.h"
#include "report/model/DataCatalog.h"
#include "report/model/Report.h"

namespace velmora::printing {

// The working set as templates see it: the dataset "frxDBDataset1", every
// field under its own name. Walking it walks the table's own cursor, so the
// first step settles a pending letter and the walk ends on the last letter.
class LetterDataSet : public report::ReportDataSet
{
public:
    explicit LetterDataSet(letters::Raccomanda &letters);

    static QString dataSetName() { return QStringLiteral("frxDBDataset1"); }
    // The letters as the template editor's data panel lists them: the
    // dataset with the letter's fields by their names, in table order.
    static report::DataCatalog catalog();
    // True when a data band of the layout walks the letters, so that the pages
    // follow the working set; false for a layout that prints the same pages
    // whatever the letters are.
    static bool walkedBy(const report::Report &layout);

    QString name() const override { return dataSetName(); }
    // RecId and the 27 stored fields, in table order.
    QStringList fieldNames() const override;
    void first() override;
    void next() override;
    bool eof() const override;
    bool value(const QString &field, QVariant &out) const override;

private:
    letters::Raccomanda &m_letters;
};

} // namespace velmora::printing
