#include "letters/WorkingSet.h"

namespace velmora::letters {

using table::FieldDef;
using table::FieldList;
using table::FieldType;

const FieldList &WorkingSet::letterFields()
{
    static const FieldList fields = {
        {QStringLiteral("RecId"), FieldType::AutoInc, 0, {}},
        {QStringLiteral("NumRaccomandata"), FieldType::String, 14, QStringLiteral("N° Raccomandata")},
        {QStringLiteral("Destinatario"), FieldType::String, 100, {}},
        {QStringLiteral("Des_Indirizzo"), FieldType::String, 100, QStringLiteral("Indirizzo Destinatario")},
        {QStringLiteral("Des_Numero"), FieldType::String, 6, QStringLiteral("Numero Destinatario")},
        {QStringLiteral("Des_Cap"), FieldType::String, 5, QStringLiteral("Cap Destinatario")},
        {QStringLiteral("Des_Comune"), FieldType::String, 60, QStringLiteral("Comune Destinatario")},
        {QStringLiteral("Des_Provincia"), FieldType::String, 2, QStringLiteral("Provincia Destinatario")},
        {QStringLiteral("Mittente"), FieldType::String, 100, {}},
        {QStringLiteral("Mit_Indirizzo"), FieldType::String, 100, QStringLiteral("Indirizzo Mittente")},
        {QStringLiteral("Mit_Numero"), FieldType::String, 6, QStringLiteral("Numero Mittente")},
        {QStringLiteral("Mit_Cap"), FieldType::String, 5, QStringLiteral("Cap Mittente")},
        {QStringLiteral("Mit_Comune"), FieldType::String, 60, QStringLiteral("Comune Mittente")},
        {QStringLiteral("Mit_Provincia"), FieldType::String, 2, QStringLiteral("Provincia Mittente")},
        {QStringLiteral("ViaAerea"), FieldType::Boolean, 0, QStringLiteral("Via Aerea")},
        {QStringLiteral("AR"), FieldType::Boolean, 0, QStringLiteral("A.R.")},
        {QStringLiteral("Assegno"), FieldType::Boolean, 0, {}},
        {QStringLiteral("AssegnoEuro"), FieldType::Currency, 0, QStringLiteral("Importo Assegno")},
        {QStringLiteral("Raccomandata"), FieldType::Boolean, 0, {}},
        {QStringLiteral("Pacco"), FieldType::Boolean, 0, {}},
        {QStringLiteral("Assicurata"), FieldType::Boolean, 0, {}},
        {QStringLiteral("AssicurataEuro"), FieldType::Currency, 0, QStringLiteral("Importo Assicurata")},
        {QStringLiteral("GentileSig"), FieldType::String, 40, {}},
        {QStringLiteral("Note"), FieldType::String, 200, {}},
        {QStringLiteral("DataSpedizione"), FieldType::Date, 0, {}},
        {QStringLiteral("UfficioPostale"), FieldType::String, 50, {}},
        {QStringLiteral("Des_Nazione"), FieldType::String, 50, {}},
        {QStringLiteral("Mit_Nazione"), FieldType::String, 50, {}},
    };
    return fields;
}

const QStringList &WorkingSet::storedFieldNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const FieldDef &f : letterFields()) {
            if (f.type != FieldType::AutoInc)
                list.append(f.name);
        }
        return list;
    }();
    return names;
}

WorkingSet::WorkingSet(QObject *parent)
    : Table(QStringLiteral("Raccomanda"), letterFields(), parent)
{
}

void WorkingSet::newLetter()
{
    append();
}

bool WorkingSet::confirm()
{
    if (!isEditing())
        return true;
    return post();
}

void WorkingSet::clearAll()
{
    close();
    open();
}

bool WorkingSet::hasUnsavedLetters()
{
    if (!updateRecord())
        return true; // a box holds text the letter cannot take: still typed work
    return hasUncommittedChanges() || (isEditing() && isModified());
}

void WorkingSet::forEachLetter(const std::function<void()> &visit)
{
    disableControls();
    first();
    while (!eof()) {
        visit();
        next();
    }
    enableControls();
}

} // namespace velmora::letters
