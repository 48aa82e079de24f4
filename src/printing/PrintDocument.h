#pragma once

#include <QString>

namespace velmora::printing {

// The documents the main window prints: the letter form (letter tab), the two
// halves of the return-receipt card (receipt tab) and the deposit list ("Stampa
// distinta"). The print history keeps the number.
enum class PrintDocument { LetterForm, SenderReceipt, RecipientReceipt, DepositList };

// The document's name for the clerk (the print history, the printer's queue).
inline QString documentName(PrintDocument document)
{
    switch (document) {
    case PrintDocument::LetterForm:
        return QStringLiteral("Raccomandata");
    case PrintDocument::SenderReceipt:
        return QStringLiteral("Avviso (mittente)");
    case PrintDocument::RecipientReceipt:
        return QStringLiteral("Avviso (destinatario)");
    case PrintDocument::DepositList:
        return QStringLiteral("Distinta");
    }
    return {};
}

// What a print button asks for. The numbers are the ones the print routines
// have always been called with (1 preview, 2 print); SetupOnly applies the page
// set-up to the held layout and shows nothing.
enum class PrintMode { SetupOnly = 0, Preview = 1, Print = 2 };

} // namespace velmora::printing
