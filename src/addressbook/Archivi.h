#pragma once

#include "table/FieldDef.h"
#include "table/SqliteTableFile.h"
#include "table/Table.h"
#include "table/TableError.h"

#include <QObject>
#include <QString>

namespace velmora::addressbook {

// The data module: owns the address book `Clienti`, kept in "Clienti.d" in the
// program folder. Every window works on this one table object.
class TDataModule1 : public QObject {
    Q_OBJECT
public:
    // The folder is the program folder (the executable's), given by whoever creates the module.
    explicit TDataModule1(const QString &programFolder, QObject *parent = nullptr);
    ~TDataModule1() override;

    // The 91 fields of an address-book entry, in table order.
    static const table::FieldList &clientiFields();
    static QString clientiFileName() { return QStringLiteral("Clienti.d"); }
    // Writes an empty address book as `path` (a new program or data folder).
    static table::TableError createEmptyFile(const QString &path);

    // Opens the address book from the program folder: every entry in memory, ascending by
    // Codice, the first one current. The error names the file; the file is never changed.
    table::TableError DataModuleCreate();

    table::Table &clienti() { return m_clienti; }
    const table::Table &clienti() const { return m_clienti; }
    const QString &folder() const { return m_folder; }
    QString clientiPath() const;
    table::SqliteTableFile clientiFile() const { return table::SqliteTableFile(clientiPath()); }

    // Write: stores an entry being typed, then, when something was stored or deleted since
    // the last commit, replaces the file with the working table.
    table::TableError write();
    // Write, then Commit when the write went through ("Conferma", "Cancella", the import).
    // A refused write leaves the restore point where it was.
    table::TableError writeAndCommit();
    // Whether closing now would lose something: entries stored or deleted since the file was
    // last written, or values put into the entry being edited.
    bool hasUnwrittenChanges() const
    {
        return m_clienti.hasUncommittedChanges() || (m_clienti.isEditing() && m_clienti.isModified());
    }

    // Runs before every store of an entry: an empty DescriSuCC takes Descrizione, cut to 60.
    void ClientiBeforePost(table::EntryValues &entry);

signals:
    // The file was written and the restore point moved: nothing is pending any more.
    void committed();

private:
    QString m_folder;
    table::Table m_clienti;
};

// The program-wide reference to the data module; set by whoever creates it.
extern TDataModule1 *DataModule1;

} // namespace velmora::addressbook
