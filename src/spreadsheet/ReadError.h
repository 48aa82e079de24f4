#pragma once

#include <QString>

namespace velmora::spreadsheet {

// Why a file could not be read, with the Italian message shown to the user.
class ReadError {
public:
    enum class Kind {
        None,
        CannotOpen, // missing or unreadable file
        Damaged, // a known format whose content is broken
        Encrypted, // password-protected workbook
        UnknownFormat, // not a spreadsheet we read
        TooLarge,
        // The reader met cells of the file whose values did not reach the sheet: the sheet
        // would look whole with holes in it, so it is not handed over at all.
        ValuesLost,
    };

    ReadError() = default;
    ReadError(Kind kind, const QString &fileName, const QString &detail = QString());

    Kind kind() const { return m_kind; }
    bool isError() const { return m_kind != Kind::None; }
    QString fileName() const { return m_fileName; }
    // Technical detail for diagnostics (which record, which offset); may be empty.
    QString detail() const { return m_detail; }
    // The reason alone: "file danneggiato", "file protetto da password", ...
    QString reason() const;
    // e.g. Impossibile leggere il file "clienti.xls": file danneggiato.
    QString message() const;

    static QString reasonText(Kind kind);

private:
    Kind m_kind = Kind::None;
    QString m_fileName;
    QString m_detail;
};

} // namespace velmora::spreadsheet
