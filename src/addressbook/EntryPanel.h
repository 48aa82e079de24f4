#pragma once

#include "table/Table.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>

class QLabel;
class QToolButton;

namespace velmora::ui {
class BoundLineEdit;
}

namespace velmora::addressbook {

// The entry panel of the address-book window: one labelled row per field of the
// current entry, values edited in place, Enter moving to the next row. The rows of
// "Contatti" sit under a heading that opens and closes them. "Codice Fiscale" is
// typed in capitals and checked as it is typed: a wrong code is marked, never refused.
class EntryPanel : public QScrollArea {
    Q_OBJECT
public:
    EntryPanel(table::Table *clienti, qreal designDpi, QWidget *parent = nullptr);

    // The editor of a field's row (a line edit, or the multi-line editor of "Note").
    QWidget *editor(const QString &fieldName) const { return m_editors.value(fieldName.toLower()); }
    QLabel *caption(const QString &fieldName) const { return m_captions.value(fieldName.toLower()); }
    // Puts the focus on a field's row.
    void focusRow(const QString &fieldName);
    // The button at the right end of the "Località" row.
    QToolButton *cityButton() const { return m_cityButton; }
    QToolButton *contactsHeading() const { return m_contactsHeading; }
    bool contactsOpen() const;
    void setContactsOpen(bool open);
    // Whether the fiscal code on show is marked as wrong.
    bool fiscalCodeMarked() const { return m_fiscalCodeMarked; }
    // The panel-exit rule: typed text goes into the entry's fields; a new entry in which
    // nothing was typed is dropped.
    void leave();

signals:
    void cityButtonClicked();

private:
    enum class Kind { Text, Capitals, Number, City, Memo };
    void addRow(const QString &caption, const QString &field, Kind kind, const QString &hint = {});
    void addHeading(const QString &caption);
    void updateFiscalCodeMark();

    QPointer<table::Table> m_clienti;
    qreal m_scale = 1;
    int m_rowHeight = 20;
    QWidget *m_rows = nullptr;
    QHash<QString, QWidget *> m_editors;
    QHash<QString, QLabel *> m_captions;
    QList<QWidget *> m_contactRows;
    bool m_inContacts = false;
    QToolButton *m_cityButton = nullptr;
    QToolButton *m_contactsHeading = nullptr;
    bool m_contactsOpen = true; // the "Contatti" rows are open when the window opens
    ui::BoundLineEdit *m_fiscalCode = nullptr;
    bool m_fiscalCodeMarked = false;
};

} // namespace velmora::addressbook
