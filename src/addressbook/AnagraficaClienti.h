#pragma once

#include "addressbook/ClientiListPrint.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStyle>

class QLabel;
class QLineEdit;
class QSplitter;
class QToolButton;
class QMenu;

namespace velmora::ui {
class RecordNavigator;
class TableGrid;
} // namespace velmora::ui

namespace velmora::addressbook {

class ColumnPanel;
class EntryPanel;
class EntrySearch;
class AddressBook;

// The address-book window: the list of entries on the left, the entry panel on the
// right, the toolbar and the navigator at the bottom. It works on the data module's
// table and keeps no data of its own; it is made anew at every opening and destroys
// itself when closed.
class TAnagaClienti : public QDialog {
    Q_OBJECT
public:
    TAnagaClienti(AddressBook &dataModule, const QString &programFolder, QWidget *parent = nullptr);
    ~TAnagaClienti() override;

    static QSize designedSize(qreal dpi);

    // Before the address book's window or the program closes: when entries were changed and
    // not written, asks "Salvare le modifiche all'anagrafica?". Sì writes them as "Conferma"
    // does, No drops them as "Annulla" does. True when the closing may go on; false for
    // Annulla, a dismissed box, or changes that could not be stored or written.
    static bool settleUnwrittenChanges(QWidget *parent, AddressBook &dataModule);

    // Controls, for the windows and tests that drive them.
    QToolButton *button(const QString &objectName) const { return m_buttons.value(objectName); }
    ui::TableGrid *list() const { return m_list; }
    EntryPanel *panel() const { return m_panel; }
    QLineEdit *searchBox() const { return m_searchBox; }
    QSplitter *splitter() const { return m_splitter; }
    ColumnPanel *columnPanel() const { return m_columnPanel; }
    ui::RecordNavigator *navigator() const { return m_navigator; }
    QMenu *importMenu() const { return m_importMenu; }
    ClientiListPrint &listPrint() { return m_listPrint; }
    // "Modifiche non salvate", shown while changes wait to be written.
    QLabel *pendingChangesLabel() const { return m_pendingChanges; }

public slots:
    void SpeedItem7Click(); // "Nuovo"
    void SpeedItem8Click(); // "Cancella"
    void BotConfermaClick(); // "Conferma"
    void BotAnnullaClick(); // "Annulla"
    void SpeedItem11Click(); // "&Duplica"
    void SpeedItem12Click(); // "Stampa"
    void SpeedItem14Click(); // "&Chiudi"
    void SpeedButton1Click(); // help
    void DBGridEh1TitleBtnClick(int column);
    void DBInspector1Row4EditButtonClick(); // the "Località" row's button
    void ClientiSouStateChange();
    void Importadatidaexcel1Click(); // "Importa dati da excel"
    void ConfiguracolonneExcel1Click(); // "Configura colonne Excel": shows the column panel
    void SpeedButton3Click(); // "Chiudi" on the column panel
    // Every way of closing (close box, "&Chiudi", Esc) asks here first.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override; // FormClose
    // Every way of closing (close box, "&Chiudi", Esc) ends here.
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void keepImportSettings();
    QWidget *buildLeft();
    QWidget *buildBottom();
    QToolButton *makeToolButton(const QString &name, const QString &caption, const QString &hint,
                                QStyle::StandardPixmap icon);
    void searchTyped(const QString &text);
    void focusMoved(QWidget *old, QWidget *now);
    void showMarkerOfOrder();
    void reportError(const QString &message);

    AddressBook &m_dataModule;
    QString m_programFolder;
    ClientiListPrint m_listPrint;
    qreal m_scale = 1;

    QSplitter *m_splitter = nullptr;
    ui::TableGrid *m_list = nullptr;
    EntrySearch *m_search = nullptr;
    QLineEdit *m_searchBox = nullptr;
    ColumnPanel *m_columnPanel = nullptr;
    EntryPanel *m_panel = nullptr;
    ui::RecordNavigator *m_navigator = nullptr;
    QMenu *m_importMenu = nullptr;
    QLabel *m_pendingChanges = nullptr;
    QHash<QString, QToolButton *> m_buttons;
};

// The program-wide reference to the address-book window on show, if any.
extern TAnagaClienti *AnagaClienti;

} // namespace velmora::addressbook
