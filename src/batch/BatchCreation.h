#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace velmora::table {
class Table;
}
namespace velmora::letters {
class WorkingSet;
}

namespace velmora::batch {

class SelectionCopy;

// What every letter of a pass receives from the window.
struct BatchOptions {
    bool viaAerea = false;
    bool ar = false;
    bool assegno = false;
    bool raccomandata = false;
    bool pacco = false;
    bool assicurata = false;
    QDate shippingDate;
    QString postOffice;
    // Puts each recipient's stored amount into AssegnoEuro.
    bool amountFromBook = false;
};

// The creation pass: one letter for every ticked row the copy's filter lets through,
// in the copy's order. The sender is the book's current entry, read once; each
// recipient is found in the book by its Codice and becomes the book's current entry,
// so afterwards the last recipient is current. Texts are cut to the letter's fields;
// the amount is read from the book, never from the copy. The working set's controls
// are refreshed once, at the end, and its first letter is then current.
//
// `progress` hears (rows walked, rows to walk) now and then, for a window that keeps
// painting during a long pass. Returns the number of letters made.
int createLetters(table::Table &book, SelectionCopy &copy, letters::WorkingSet &letters, const BatchOptions &options,
                  const std::function<void(int done, int total)> &progress = {});

// The message shown after a pass.
QString createdMessage(int count);

} // namespace velmora::batch
