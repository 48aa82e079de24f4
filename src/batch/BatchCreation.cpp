/*
 * Builds letters in bulk from the address book. Field pairs are turned into column indexes once
 * per pass. The sender's values are read from the book's current entry before the walk starts.
 * Each ticked row that the copy's filter shows is then located in the book by its Codice, and that
 * entry fills a newly appended letter. The controls of the book, the copy's table and the working
 * set are disabled for the walk and enabled again together at the end. The copy's filter is
 * switched on only while the pass runs.
 */
#include "batch/BatchCreation.h"

#include "batch/SelectionCopy.h"
#include "letters/WorkingSet.h"
#include "table/Table.h"

namespace velmora::batch {

namespace {

// Book field -> letter field, for the sender and for the recipient.
struct FieldPair {
    // Both names are looked up in resolve() on every pass. A name missing from its table drops the
    // pair without any error.
    const char *book;
    const char *letter;
};

// Numero and Note come from each recipient's own entry, so they differ from letter to letter,
// unlike the options.
constexpr FieldPair kRecipient[] = {
    {"Descrizione", "Destinatario"},
    {"Indirizzo", "Des_Indirizzo"},
    {"NumeroCivico", "Des_Numero"},
    {"Cap", "Des_Cap"},
    {"Citta", "Des_Comune"},
    {"Provincia", "Des_Provincia"},
    {"Des_Nazione", "Des_Nazione"},
    {"Numero", "NumRaccomandata"},
    {"Note", "Note"},
};

// The sender's own nation is the entry's Des_Nazione; its Mit_Nazione is not used.
constexpr FieldPair kSender[] = {
    {"Descrizione", "Mittente"}, {"Indirizzo", "Mit_Indirizzo"}, {"NumeroCivico", "Mit_Numero"}, {"Cap", "Mit_Cap"},
    {"Citta", "Mit_Comune"},     {"Provincia", "Mit_Provincia"}, {"Des_Nazione", "Mit_Nazione"},
};

// A field pair after lookup: the column in the book (from) and in the working set (to). resolve()
// keeps only pairs where both are non-negative.
struct Resolved {
    int from;
    int to;
};

// Pairs keep their table order, and any pair with a field missing on either side is left out. A
// book without Provincia still yields the other eight recipient pairs.
template <std::size_t N>
QVector<Resolved> resolve(const table::Table &book, const table::Table &letters, const FieldPair (&pairs)[N])
{
    QVector<Resolved> out;
    for (const FieldPair &p : pairs) {
        const int from = book.fieldIndex(QLatin1String(p.book));
        const int to = letters.fieldIndex(QLatin1String(p.letter));
        if (from >= 0 && to >= 0)
            out.append({from, to});
    }
    return out;
}

// Unset texts stay unset; the letter's own width cuts what is longer.
QVariant asText(const QVariant &v)
{
    // Any valid value, a number included, is stored in its string form.
    return v.isValid() ? QVariant(v.toString()) : QVariant();
}

} // namespace

int createLetters(table::Table &book, SelectionCopy &copy, letters::WorkingSet &letters, const BatchOptions &options,
                  const std::function<void(int done, int total)> &progress)
{
    table::Table &rows = copy.table();
    // When any of the three tables is closed, nothing is written, the filter is not touched, and
    // the result is 0.
    if (!book.isOpen() || !rows.isOpen() || !letters.isOpen())
        return 0;

    // The book is brought to browse mode before its current entry is read as the sender.
    book.checkBrowseMode();
    const QVector<Resolved> recipientFields = resolve(book, letters, kRecipient);
    const QVector<Resolved> senderFields = resolve(book, letters, kSender);
    // The sender's values are taken once, here, from the entry that is current before the walk.
    // locate() below moves the book's current entry to each recipient in turn.
    QVector<QPair<int, QVariant>> sender;
    for (const Resolved &r : senderFields)
        sender.append({r.to, asText(book.value(r.from))});

    // A negative tick column means no row counts as ticked, so the pass makes no letters.
    const int tick = copy.tickColumn();
    // Without a Codice column in the copy, no row can be matched to the book, and again no letters
    // are made.
    const int codeInCopy = rows.fieldIndex(QStringLiteral("Codice"));
    const int amountInBook = book.fieldIndex(QStringLiteral("ImportoEsecutore"));
    const int amountField = letters.fieldIndex(QStringLiteral("AssegnoEuro"));
    // Fields set the same way on every letter. An invalid date or an empty post office becomes a
    // null variant, so that field stays empty instead of holding a blank value.
    const QVector<QPair<int, QVariant>> common = {
        {letters.fieldIndex(QStringLiteral("ViaAerea")), options.viaAerea},
        {letters.fieldIndex(QStringLiteral("AR")), options.ar},
        {letters.fieldIndex(QStringLiteral("Assegno")), options.assegno},
        {letters.fieldIndex(QStringLiteral("Raccomandata")), options.raccomandata},
        {letters.fieldIndex(QStringLiteral("Pacco")), options.pacco},
        {letters.fieldIndex(QStringLiteral("Assicurata")), options.assicurata},
        {letters.fieldIndex(QStringLiteral("DataSpedizione")),
         options.shippingDate.isValid() ? QVariant(options.shippingDate) : QVariant()},
        {letters.fieldIndex(QStringLiteral("UfficioPostale")),
         options.postOffice.isEmpty() ? QVariant() : QVariant(options.postOffice)},
    };

    // The filter as the grid left it ("Selezione = true" when nobody filtered); an
    // expression that does not read leaves every row in the walk, as the grid shows them.
    rows.setFiltered(true);
    rows.checkBrowseMode();
    // The visible rows are collected in the copy's order before any letter is made. The walk then
    // runs over these row numbers only.
    QVector<int> walk;
    const int shown = rows.visibleCount();
    walk.reserve(shown);
    for (int i = 0; i < shown; ++i)
        walk.append(rows.visibleRowAt(i));

    // All three tables keep their controls disabled during the walk, so bound widgets are not
    // refreshed for each located entry or appended letter.
    rows.disableControls();
    letters.disableControls();
    book.disableControls();
    // Progress is reported at most about a hundred times. With 250 rows, step is 250/100+1 = 3, so
    // calls come at rows 0, 3, 6 … 249. Below 100 rows, step is 1 and every row reports.
    const int step = walk.size() / 100 + 1;
    int count = 0;
    for (int i = 0; i < walk.size(); ++i) {
        const int row = walk.at(i);
        if (progress && i % step == 0)
            progress(i, int(walk.size()));
        if (tick < 0 || !copy.isTicked(row))
            continue;
        // The copy keeps each entry's number; the book has not changed while the window was shown.
        if (codeInCopy < 0 || !book.locate(QStringLiteral("Codice"), rows.rowValue(row, codeInCopy)))
            continue;
        ++count;
        // Each letter is appended, filled and posted on its own. Recipient fields go in first,
        // then the sender, then the common options, so a field named in two groups would keep the
        // later value.
        letters.append();
        for (const Resolved &r : recipientFields)
            letters.setValue(r.to, asText(book.value(r.from)));
        for (const auto &[field, value] : sender)
            letters.setValue(field, value);
        for (const auto &[field, value] : common)
            letters.setValue(field, value);
        // The amount is written only when it is asked for and the book has the column. It is
        // stored as a number, not through asText.
        if (options.amountFromBook && amountInBook >= 0)
            letters.setValue(amountField, book.value(amountInBook).toDouble()); // no amount gives 0
        letters.post();
    }
    // A final call reports the full count, even when the last row did not fall on a multiple of
    // step.
    if (progress)
        progress(int(walk.size()), int(walk.size()));
    rows.enableControls();
    book.enableControls();
    letters.enableControls();
    // A letter still open for editing once controls are back is posted.
    if (letters.isEditing())
        letters.post();
    // The filter is switched off again after the walk.
    rows.setFiltered(false);
    letters.first();
    return count;
}

QString createdMessage(int count)
{
    // The count is printed in decimal: 1 gives "Sono stati creati n° 1 raccomandate".
    return QStringLiteral("Sono stati creati n° ") + QString::number(count) + QStringLiteral(" raccomandate");
}

} // namespace velmora::batch
