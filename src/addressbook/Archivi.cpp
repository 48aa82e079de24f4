/*
 * Holds the address book's entries in one in-memory table whose fields are defined here, and moves
 * them between that table and a file in the program folder. DataModuleCreate fills the table from
 * the file, write saves it, and writeAndCommit saves it and then, only on success, commits the
 * table's changes and emits committed. Before an entry is stored, ClientiBeforePost gives it a
 * "DescriSuCC" taken from "Descrizione" when that field is empty. createEmptyFile makes a new file
 * with the same fields without touching the module's own table.
 */
#include "addressbook/Archivi.h"

#include <QDir>

namespace velmora::addressbook {

using table::FieldList;
using table::FieldType;

// The program-wide reference to the data module; the destructor clears it only while it still
// points at the object being destroyed.
TDataModule1 *DataModule1 = nullptr;

// The field layout shared by the module's table and by createEmptyFile, so a new empty file has
// the same fields as the live table. Each entry gives name, type, length and an optional label;
// the length is 0 for every auto-increment, memo, date, float, integer and boolean field.
const FieldList &TDataModule1::clientiFields()
{
    // A function-local static, built once on the first call and then returned by reference, so
    // every table built from it shares one list.
    static const FieldList fields = {
        {QStringLiteral("Codice"), FieldType::AutoInc, 0, {}},
        {QStringLiteral("Numero"), FieldType::String, 20, {}},
        {QStringLiteral("Descrizione"), FieldType::String, 120, {}},
        {QStringLiteral("Indirizzo"), FieldType::String, 100, {}},
        {QStringLiteral("Citta"), FieldType::String, 25, QStringLiteral("Città")},
        {QStringLiteral("Cap"), FieldType::String, 5, {}},
        {QStringLiteral("Provincia"), FieldType::String, 2, {}},
        {QStringLiteral("Telefono"), FieldType::String, 20, {}},
        {QStringLiteral("Fax"), FieldType::String, 20, {}},
        {QStringLiteral("Cellulare"), FieldType::String, 20, {}},
        {QStringLiteral("Email"), FieldType::String, 60, {}},
        {QStringLiteral("Web"), FieldType::String, 80, {}},
        {QStringLiteral("Note"), FieldType::Memo, 0, {}},
        {QStringLiteral("DataInserimento"), FieldType::Date, 0, QStringLiteral("Data Inserimento")},
        {QStringLiteral("Contatti"), FieldType::String, 20, {}},
        {QStringLiteral("PIva"), FieldType::String, 11, {}},
        {QStringLiteral("CodiceFiscale"), FieldType::String, 16, QStringLiteral("Codice Fiscale")},
        {QStringLiteral("Attenzione"), FieldType::String, 40, QStringLiteral("Contatto")},
        {QStringLiteral("DescriSuCC"), FieldType::String, 60, QStringLiteral("Descrizione su C/C")},
        {QStringLiteral("DescriSuCC1"), FieldType::String, 60, {}},
        {QStringLiteral("CodSuCC1"), FieldType::String, 3, QStringLiteral("Codice C/C1")},
        {QStringLiteral("CodSuCC2"), FieldType::String, 3, QStringLiteral("Codice C/C2")},
        {QStringLiteral("CodSuCC3"), FieldType::String, 3, QStringLiteral("Codice C/C3")},
        {QStringLiteral("CodSuCC4"), FieldType::String, 3, QStringLiteral("Codice C/C4")},
        {QStringLiteral("CodSuCC5"), FieldType::String, 3, QStringLiteral("Codice C/C5")},
        {QStringLiteral("NumeroCivico"), FieldType::String, 10, {}},
        {QStringLiteral("UbiImmobileCitta"), FieldType::String, 34, {}},
        {QStringLiteral("UbiImmobileCap"), FieldType::String, 5, {}},
        {QStringLiteral("UbiImmobileProv"), FieldType::String, 2, {}},
        {QStringLiteral("TerreniAgricoli"), FieldType::Float, 0, {}},
        {QStringLiteral("AreaFabbricati"), FieldType::Float, 0, {}},
        {QStringLiteral("AbitazionePrincipale"), FieldType::Float, 0, {}},
        {QStringLiteral("AltriFabbricati"), FieldType::Float, 0, {}},
        {QStringLiteral("DetrazioneAbitazione"), FieldType::Float, 0, {}},
        {QStringLiteral("NumFabbricati"), FieldType::Integer, 0, {}},
        {QStringLiteral("Anno"), FieldType::String, 2, {}},
        {QStringLiteral("VersaAcconto"), FieldType::Boolean, 0, {}},
        {QStringLiteral("VersaSaldo"), FieldType::Boolean, 0, {}},
        {QStringLiteral("Ravvedimento"), FieldType::Boolean, 0, {}},
        {QStringLiteral("IRAPCodTributo"), FieldType::String, 4, {}},
        {QStringLiteral("IRAPPeriodoAnno"), FieldType::String, 4, {}},
        {QStringLiteral("IRAPPeriodoMese"), FieldType::String, 2, {}},
        {QStringLiteral("AutoMese"), FieldType::String, 2, {}},
        {QStringLiteral("AutoAnno"), FieldType::String, 4, {}},
        {QStringLiteral("AutoTarga"), FieldType::String, 8, {}},
        {QStringLiteral("AutoMesiValidi"), FieldType::String, 2, {}},
        {QStringLiteral("AutoRiduzione"), FieldType::String, 2, {}},
        {QStringLiteral("AutoCodiceFiscale"), FieldType::String, 16, {}},
        {QStringLiteral("AutoTipo"), FieldType::String, 1, {}},
        {QStringLiteral("AutoImportoTassa"), FieldType::Float, 0, {}},
        {QStringLiteral("AutoSanzioni"), FieldType::Float, 0, {}},
        {QStringLiteral("AutoInteressi"), FieldType::Float, 0, {}},
        {QStringLiteral("TotaleICI"), FieldType::Float, 0, {}},
        {QStringLiteral("Ent_Rilascio"), FieldType::Boolean, 0, {}},
        {QStringLiteral("Ent_Annuale"), FieldType::Boolean, 0, {}},
        {QStringLiteral("Ent_Integrazione"), FieldType::Boolean, 0, {}},
        {QStringLiteral("Ent_CodTariffa"), FieldType::String, 4, {}},
        {QStringLiteral("Ent_Sesso"), FieldType::String, 1, {}},
        {QStringLiteral("Ent_DataNascita"), FieldType::String, 6, {}},
        {QStringLiteral("Ent_ComNascita"), FieldType::String, 11, {}},
        {QStringLiteral("Ent_ProvNascita"), FieldType::String, 2, {}},
        {QStringLiteral("Ent_Anno"), FieldType::String, 2, {}},
        {QStringLiteral("TS_Media"), FieldType::Boolean, 0, {}},
        {QStringLiteral("TS_Universita"), FieldType::Boolean, 0, {}},
        {QStringLiteral("TS_Integrazione"), FieldType::Boolean, 0, {}},
        {QStringLiteral("TS_Classe"), FieldType::String, 10, {}},
        {QStringLiteral("F35_NProg1"), FieldType::String, 2, {}},
        {QStringLiteral("F35_NProg2"), FieldType::String, 2, {}},
        {QStringLiteral("F35_NProg3"), FieldType::String, 2, {}},
        {QStringLiteral("F35_Importo1"), FieldType::Float, 0, {}},
        {QStringLiteral("F35_Importo2"), FieldType::Float, 0, {}},
        {QStringLiteral("F35_Importo3"), FieldType::Float, 0, {}},
        {QStringLiteral("F35_InteressiMora"), FieldType::Float, 0, {}},
        {QStringLiteral("F35_CompRiscos"), FieldType::Float, 0, {}},
        {QStringLiteral("F35_ImportoRata"), FieldType::Float, 0, {}},
        {QStringLiteral("F35_NIdentificativo"), FieldType::String, 17, {}},
        {QStringLiteral("F35_MagRateazione"), FieldType::Boolean, 0, {}},
        {QStringLiteral("ICI_DetrazComunale"), FieldType::Float, 0, {}},
        {QStringLiteral("Categoria"), FieldType::String, 10, {}},
        {QStringLiteral("Seleziona"), FieldType::Boolean, 0, {}},
        {QStringLiteral("ImportoEsecutore"), FieldType::Float, 0, QStringLiteral("Importo")},
        {QStringLiteral("TLV_AttoLiquidazione"), FieldType::String, 9, {}},
        {QStringLiteral("TLV_AttoLiquidazDel"), FieldType::String, 6, {}},
        {QStringLiteral("TLV_ICI"), FieldType::Boolean, 0, {}},
        {QStringLiteral("TLV_Tarsu"), FieldType::Boolean, 0, {}},
        {QStringLiteral("TLV_ICP"), FieldType::Boolean, 0, {}},
        {QStringLiteral("TLV_Tosap"), FieldType::Boolean, 0, {}},
        {QStringLiteral("TLV_IPT"), FieldType::Boolean, 0, {}},
        {QStringLiteral("TLV_Com_Prov"), FieldType::String, 34, {}},
        {QStringLiteral("Des_Nazione"), FieldType::String, 50, {}},
        {QStringLiteral("Mit_Nazione"), FieldType::String, 50, {}},
    };
    return fields;
}

// The table starts with these fields and no entries; entries reach it only through
// DataModuleCreate or through edits.
TDataModule1::TDataModule1(const QString &programFolder, QObject *parent)
    : QObject(parent)
    , m_folder(programFolder)
    , m_clienti(QStringLiteral("Clienti"), clientiFields())
{
    // The hook runs on each entry before it is stored, while its values can still be changed.
    m_clienti.setBeforePost([this](table::EntryValues &entry) { ClientiBeforePost(entry); });
}

TDataModule1::~TDataModule1()
{
    // Another instance may have replaced the global meanwhile; only the one it points at clears
    // it.
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

// A separate table, opened but empty, is written whole to path, so the new file has the fields and
// no entries; the module's table and its own file are left as they are.
table::TableError TDataModule1::createEmptyFile(const QString &path)
{
    table::Table clienti(QStringLiteral("Clienti"), clientiFields());
    clienti.open();
    return table::SqliteTableFile(path).writeAll(clienti);
}

QString TDataModule1::clientiPath() const
{
    // QDir::filePath joins the folder and the file name; it does not check that the file exists.
    return QDir(m_folder).filePath(clientiFileName());
}

table::TableError TDataModule1::DataModuleCreate()
{
    // The read's error is returned as it is; callers must check it before relying on the table's
    // content.
    return clientiFile().read(m_clienti);
}

table::TableError TDataModule1::write()
{
    return clientiFile().write(m_clienti);
}

// The commit follows the write only when the write succeeds, so a failed write leaves the changes
// pending: the address-book window keeps "Conferma" and "Annulla" enabled and the notice line
// showing.
table::TableError TDataModule1::writeAndCommit()
{
    const table::TableError e = write();
    if (!e) {
        m_clienti.commit();
        // Listeners, such as the address-book window, refresh what depends on unwritten changes.
        emit committed();
    }
    return e;
}

// Fills an empty "DescriSuCC" from "Descrizione": an entry stored with Descrizione "Studio Alfa"
// and no DescriSuCC gets DescriSuCC "Studio Alfa". A DescriSuCC already filled, even with
// different text, is kept.
void TDataModule1::ClientiBeforePost(table::EntryValues &entry)
{
    // The field is found by name on each call, so it follows the table's layout rather than a
    // fixed position.
    const int descriSuCC = m_clienti.fieldIndex(QStringLiteral("DescriSuCC"));
    if (entry.value(descriSuCC).toString().isEmpty())
        entry.setValue(descriSuCC, entry.value(m_clienti.fieldIndex(QStringLiteral("Descrizione"))));
}

} // namespace velmora::addressbook
