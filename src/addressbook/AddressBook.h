#pragma once

#include "table/FieldDef.h"
#include "table/SqliteTableFile.h"
#include "table/SqliteTableStore.h"
#include "table/Table.h"
#include "table/TableError.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QThread;

namespace velmora::addressbook {

// The data module: owns the address book `Clienti`, kept in "Clienti.d" in the
// program folder. Every window works on this one table object.
class AddressBook : public QObject {
    Q_OBJECT
public:
    // The folder is the program folder (the executable's), given by whoever creates the module.
    explicit AddressBook(const QString &programFolder, QObject *parent = nullptr);
    ~AddressBook() override;

    // The 91 fields of an address-book entry, in table order.
    static const table::FieldList &clientiFields();
    static QString clientiFileName() { return QStringLiteral("Clienti.d"); }
    // Writes an empty address book as `path` (a new program or data folder).
    static table::TableError createEmptyFile(const QString &path);

    // Opens the address book from the program folder: every entry in memory, ascending by
    // Codice, the first one current. The error names the file; the file is never changed.
    // A read under way (startReading) is waited for.
    table::TableError DataModuleCreate();
    // Starts reading the address book on a thread of its own, so that the program's window
    // shows at once; the first use of the table waits for it. readFinished() tells the end.
    void startReading();
    bool isReading() const { return m_reader != nullptr; }

    // The address book (a read under way is waited for first).
    table::Table &clienti()
    {
        if (m_reader)
            settleReading();
        return m_clienti;
    }
    const table::Table &clienti() const { return const_cast<AddressBook *>(this)->clienti(); }
    const QString &folder() const { return m_folder; }
    QString clientiPath() const;
    table::SqliteTableFile clientiFile() const { return table::SqliteTableFile(clientiPath()); }

    // Write: stores an entry being typed, then writes the entries stored or deleted since the
    // last commit, after taking in what another desk wrote meanwhile. An entry changed here
    // and at another desk is not written: the error says so.
    table::TableError write();
    // Write, then Commit when the write went through ("Conferma", "Cancella", the import).
    // An entry changed here and at another desk is put to the chooser, which says which
    // version stays; with none, or when it stops, nothing is written. A refused write leaves
    // the restore point where it was.
    table::TableError writeAndCommit();

    // Takes in what another desk wrote since the book was last read or written; entries
    // changed here too wait for the next write. Returns how many entries came in.
    int refresh();
    // Looks for another desk's changes every `ms` milliseconds while the program runs.
    void watch(int ms);

    enum class ConflictChoice { KeepMine, KeepTheirs, Stop };
    // Asked, with both versions in words, which version of an entry changed at two desks stays.
    using ConflictChooser = std::function<ConflictChoice(const QString &question)>;
    void setConflictChooser(ConflictChooser chooser) { m_chooser = std::move(chooser); }
    // The question for one conflict: the entry, and each value that differs in both versions.
    QString conflictQuestion(const table::SqliteTableStore::Conflict &conflict) const;
    static QString keepMineText() { return QStringLiteral("Tieni la mia"); }
    static QString keepTheirsText() { return QStringLiteral("Tieni l'altra"); }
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
    // A read started by startReading() ended: an empty message when it went well.
    void readFinished(const QString &error);
    // Entries another desk wrote came into the table.
    void refreshed(int entries);

private:
    void settleReading();
    table::TableError conflictError(const QList<table::SqliteTableStore::Conflict> &conflicts) const;

    QString m_folder;
    table::Table m_clienti;
    table::SqliteTableStore m_store;
    QThread *m_reader = nullptr;
    std::optional<table::SqliteTableFile::Content> m_read;
    ConflictChooser m_chooser;
    QTimer m_watch;
};

// The program-wide reference to the data module; set by whoever creates it.
extern AddressBook *DataModule1;

} // namespace velmora::addressbook
