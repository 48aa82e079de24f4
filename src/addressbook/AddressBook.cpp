#include "addressbook/AddressBook.h"

#include "table/FieldText.h"
#include "table/RowCodec.h"

#include <QDir>
#include <QThread>

namespace velmora::addressbook {

using table::FieldList;
using table::FieldType;

AddressBook *DataModule1 = nullptr;

const FieldList &AddressBook::clientiFields()
{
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

AddressBook::AddressBook(const QString &programFolder, QObject *parent)
    : QObject(parent)
    , m_folder(programFolder)
    , m_clienti(QStringLiteral("Clienti"), clientiFields())
    , m_store(QDir(programFolder).filePath(clientiFileName()))
{
    m_clienti.setBeforePost([this](table::EntryValues &entry) { ClientiBeforePost(entry); });
    connect(&m_watch, &QTimer::timeout, this, [this] {
        if (!m_reader)
            refresh();
    });
}

AddressBook::~AddressBook()
{
    if (m_reader) {
        m_reader->wait();
        delete m_reader;
    }
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

table::TableError AddressBook::createEmptyFile(const QString &path)
{
    table::Table clienti(QStringLiteral("Clienti"), clientiFields());
    clienti.open();
    return table::SqliteTableFile(path).writeAll(clienti);
}

QString AddressBook::clientiPath() const
{
    return QDir(m_folder).filePath(clientiFileName());
}

table::TableError AddressBook::DataModuleCreate()
{
    if (m_reader) {
        m_reader->wait();
        const table::TableError e = m_read ? m_read->error : table::TableError();
        settleReading();
        return e;
    }
    return m_store.read(m_clienti);
}

void AddressBook::startReading()
{
    if (m_reader)
        return;
    m_read.reset();
    const QString path = clientiPath();
    const QString name = m_clienti.name();
    const table::FieldList fields = m_clienti.fields();
    m_reader = QThread::create(
        [this, path, name, fields] { m_read = table::SqliteTableFile(path).readContent(name, fields); });
    connect(
        m_reader, &QThread::finished, this,
        [this] {
            if (m_reader)
                settleReading();
        },
        Qt::QueuedConnection);
    m_reader->start();
}

void AddressBook::settleReading()
{
    QThread *reader = m_reader;
    m_reader = nullptr;
    reader->wait();
    reader->deleteLater();
    table::SqliteTableFile::Content content = m_read ? std::move(*m_read) : table::SqliteTableFile::Content();
    m_read.reset();
    const table::TableError e = m_store.take(m_clienti, std::move(content));
    emit readFinished(e.message);
}

table::TableError AddressBook::write()
{
    const table::SqliteTableStore::Outcome outcome = m_store.write(clienti());
    if (outcome.taken > 0)
        emit refreshed(outcome.taken);
    if (outcome.error)
        return outcome.error;
    if (!outcome.conflicts.isEmpty())
        return conflictError(outcome.conflicts);
    return {};
}

table::TableError AddressBook::writeAndCommit()
{
    table::Table &book = clienti();
    // Each round settles the conflicts found; another desk writing the same entries again
    // meanwhile makes another round.
    for (int round = 0; round < 5; ++round) {
        const table::SqliteTableStore::Outcome outcome = m_store.write(book);
        if (outcome.taken > 0)
            emit refreshed(outcome.taken);
        if (outcome.error)
            return outcome.error;
        if (outcome.conflicts.isEmpty()) {
            book.commit();
            emit committed();
            return {};
        }
        for (const table::SqliteTableStore::Conflict &conflict : outcome.conflicts) {
            const ConflictChoice choice = m_chooser ? m_chooser(conflictQuestion(conflict)) : ConflictChoice::Stop;
            if (choice == ConflictChoice::Stop)
                return conflictError(outcome.conflicts);
            table::SqliteTableStore::settle(book, conflict, choice == ConflictChoice::KeepMine);
        }
    }
    return table::TableError::make(
        QStringLiteral("Impossibile scrivere l'archivio «%1»: un'altra postazione continua a modificare le stesse "
                       "anagrafiche. Il file non è stato modificato; le modifiche restano da confermare.")
            .arg(m_store.displayPath()));
}

int AddressBook::refresh()
{
    if (m_reader)
        return 0;
    const int taken = m_store.refresh(m_clienti).taken;
    if (taken > 0)
        emit refreshed(taken);
    return taken;
}

void AddressBook::watch(int ms)
{
    m_watch.start(ms);
}

QString AddressBook::conflictQuestion(const table::SqliteTableStore::Conflict &conflict) const
{
    const table::FieldList &fields = m_clienti.fields();
    const int descrizione = m_clienti.fieldIndex(QStringLiteral("Descrizione"));
    const auto shown = [&](const QByteArray &row, int field) {
        return table::FieldText::system().write(fields.at(field), table::RowCodec::decode(fields, row, field),
                                                table::FieldText::Form::Display);
    };
    const QByteArray &some = conflict.mine.isEmpty() ? conflict.theirs : conflict.mine;
    QString text = QStringLiteral("L'anagrafica n. %1 «%2» è stata cambiata anche da un'altra postazione mentre la "
                                  "modificavi qui.")
                       .arg(conflict.number)
                       .arg(shown(some, descrizione));
    if (conflict.theirs.isEmpty()) {
        text += QStringLiteral("\n\nL'altra postazione l'ha cancellata; qui è stata modificata.");
    } else if (conflict.mine.isEmpty()) {
        text += QStringLiteral("\n\nQui è stata cancellata; l'altra postazione l'ha modificata.");
    } else {
        text += QStringLiteral("\n\nValori diversi (la tua versione / quella dell'altra postazione):");
        int listed = 0;
        int more = 0;
        for (int f = 0; f < fields.size(); ++f) {
            const QString mine = shown(conflict.mine, f);
            const QString theirs = shown(conflict.theirs, f);
            if (mine == theirs)
                continue;
            if (listed == 12) {
                ++more;
                continue;
            }
            ++listed;
            text += QStringLiteral("\n%1: «%2» / «%3»").arg(fields.at(f).displayLabel(), mine, theirs);
        }
        if (more > 0)
            text += QStringLiteral("\n… e altri %1 campi.").arg(more);
    }
    text += QStringLiteral("\n\nQuale versione tenere? \"%1\" scrive la tua al posto dell'altra; \"%2\" lascia "
                           "quella dell'altra postazione e scarta la tua.")
                .arg(keepMineText(), keepTheirsText());
    return text;
}

table::TableError AddressBook::conflictError(const QList<table::SqliteTableStore::Conflict> &conflicts) const
{
    QStringList numbers;
    for (const table::SqliteTableStore::Conflict &c : conflicts)
        numbers.append(QString::number(c.number));
    const QString what = conflicts.size() == 1
        ? QStringLiteral("un'anagrafica è stata cambiata")
        : QStringLiteral("%1 anagrafiche sono state cambiate").arg(conflicts.size());
    return table::TableError::make(
        QStringLiteral("Impossibile scrivere l'archivio «%1»: %2 anche da un'altra postazione (n. %3). Il file non è "
                       "stato modificato; le modifiche restano da confermare.")
            .arg(m_store.displayPath(), what, numbers.join(QStringLiteral(", "))));
}

void AddressBook::ClientiBeforePost(table::EntryValues &entry)
{
    const int descriSuCC = m_clienti.fieldIndex(QStringLiteral("DescriSuCC"));
    if (entry.value(descriSuCC).toString().isEmpty())
        entry.setValue(descriSuCC, entry.value(m_clienti.fieldIndex(QStringLiteral("Descrizione"))));
}

} // namespace velmora::addressbook
