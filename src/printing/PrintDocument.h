#pragma once

namespace velmora::printing {

// The documents the main window prints: the letter form (letter tab), the two
// halves of the return-receipt card (receipt tab) and the deposit list ("Stampa
// distinta"). The print history keeps the number.
enum class PrintDocument { LetterForm, SenderReceipt, RecipientReceipt, DepositList };

// What a print button asks for. The numbers are the ones the print routines
// have always been called with (1 preview, 2 print); SetupOnly applies the page
// set-up to the held layout and shows nothing.
enum class PrintMode { SetupOnly = 0, Preview = 1, Print = 2 };

} // namespace velmora::printing
