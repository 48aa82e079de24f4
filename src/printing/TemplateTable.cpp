/*
 * Lists, for each printed document, which letter kinds have a template file, and answers lookups
 * by document and kind. It also collects every distinct template name for the letter form and both
 * receipt halves.
 */
#include "printing/TemplateTable.h"

namespace velmora::printing {

using letters::LetterKind;

QList<TemplateTable::Entry> TemplateTable::entries(PrintDocument document)
{
    switch (document) {
    case PrintDocument::LetterForm:
        return {{LetterKind::Raccomanda, QStringLiteral("StampaRaccomandata.fr3")},
                {LetterKind::Raccomanda1, QStringLiteral("StampaRaccomandata1.fr3")},
                {LetterKind::Internazionale, QStringLiteral("RaccomandataInternazionale.fr3")},
                {LetterKind::StampaGrafica, QStringLiteral("StampaRaccomandata-Grafica.fr3")}};
    case PrintDocument::SenderReceipt:
        // Each kind appears at most once per document, so the order of the entries does not change
        // what fileName finds.
        return {{LetterKind::Internazionale, QStringLiteral("AvvisoRaccomandataInternazionale.fr3")},
                {LetterKind::Raccomanda, QStringLiteral("AvvisoRicevimentoMittente.fr3")},
                {LetterKind::TNT, QStringLiteral("AvvisoRaccomandataTNT.fr3")}};
    // The international and TNT receipt use one template for both halves; only the Raccomanda
    // receipt has separate files.
    case PrintDocument::RecipientReceipt:
        return {{LetterKind::Internazionale, QStringLiteral("AvvisoRaccomandataInternazionale.fr3")},
                {LetterKind::Raccomanda, QStringLiteral("AvvisoRicevimentoDestinatario.fr3")},
                {LetterKind::TNT, QStringLiteral("AvvisoRaccomandataTNT.fr3")}};
    case PrintDocument::DepositList:
        // The deposit list gets an empty list, so run loads nothing for it.
        break; // one template whatever the kind (DepositList::templateName)
    }
    return {};
}

QString TemplateTable::fileName(PrintDocument document, LetterKind kind)
{
    // This is a linear scan: for example, (SenderReceipt, TNT) gives "AvvisoRaccomandataTNT.fr3",
    // while (LetterForm, TNT) finds no entry and gives an empty name.
    for (const Entry &e : entries(document)) {
        if (e.kind == kind)
            return e.fileName;
    }
    return {};
}

QStringList TemplateTable::shippedFiles()
{
    QStringList files;
    // Names shared by both receipt halves are listed once. That gives 4 letter-form files, 3 new
    // sender ones and 1 new recipient one, so 9 names with the list of customers.
    for (PrintDocument d : {PrintDocument::LetterForm, PrintDocument::SenderReceipt, PrintDocument::RecipientReceipt}) {
        for (const Entry &e : entries(d)) {
            if (!files.contains(e.fileName))
                files.append(e.fileName);
        }
    }
    // This template sits in a subfolder and belongs to none of the table's documents.
    files.append(QStringLiteral("Stampe/ElencoClienti.fr3"));
    return files;
}

} // namespace velmora::printing
