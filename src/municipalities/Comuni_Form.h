#pragma once

#include "table/Table.h"
#include "ui/TableGrid.h"

#include <QDialog>
#include <QPointer>

class QPushButton;

namespace velmora::municipalities {

// The municipality lookup: a small tool window listing every municipality with its
// province and postcode; "&Inserisci" (or Enter, or a double-click) copies the current
// row into the address-book entry being shown, without storing it.
class TFormComuni : public QDialog {
    Q_OBJECT
public:
    // `clienti` is the address book; `folder` the program folder holding "Comuni.d";
    // `searchFor` is what the entry's city row holds: the list opens on that municipality,
    // on the row of the entry's postcode ("Cap") and province when it has them.
    TFormComuni(table::Table &clienti, const QString &folder, const QString &searchFor = {}, QWidget *parent = nullptr);
    ~TFormComuni() override;

    static QSize designedSize(qreal dpi);

    table::Table &comuni() { return m_comuni; }
    ui::TableGrid *grid() const { return m_grid; }
    QPushButton *insertButton() const { return m_insertButton; }
    QPushButton *closeButton() const { return m_closeButton; }

public slots:
    void FormActivate(); // opens the list (once per window)
    void SpeedButton1Click(); // "&Inserisci"
    void SpeedButton2Click(); // "&Chiudi"
    void DBGridEh2DblClick(); // double-click in the list: as "&Inserisci"
    void DBGridEh2TitleBtnClick(int column);

protected:
    void showEvent(QShowEvent *event) override;

private:
    table::Table m_comuni;
    QPointer<table::Table> m_clienti;
    QString m_folder;
    QString m_searchFor;
    bool m_opened = false;
    ui::TableGrid *m_grid = nullptr;
    QPushButton *m_insertButton = nullptr;
    QPushButton *m_closeButton = nullptr;
};

// The program-wide reference to the lookup window on show, if any.
extern TFormComuni *FormComuni;

} // namespace velmora::municipalities
