#pragma once

#include "batch/SelectionCopy.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;

namespace velmora::table {
class Table;
}
namespace velmora::letters {
class WorkingSet;
}
namespace velmora::ui {
class TableGrid;
}

namespace velmora::batch {

class SelectionGrid;
class SelectionGridModel;
class ShippingDateEdit;
struct BatchOptions;

// "Creazione automatico bollettini": one letter for every ticked address-book entry,
// all with the sender chosen on the right and the same options, date and post office.
// The window works on its own copy of the book, built when it is first activated; the
// sender list is the book itself.
class TFormCreaAutomatico : public QDialog {
    Q_OBJECT
public:
    TFormCreaAutomatico(table::Table &book, letters::WorkingSet &letters, QWidget *parent = nullptr);
    ~TFormCreaAutomatico() override;

    SelectionCopy &selectionCopy() { return m_copy; }
    SelectionGrid *grid() const { return m_grid; }
    SelectionGridModel *gridModel() const { return m_model; }
    ui::TableGrid *senderList() const { return m_senders; }
    QLineEdit *filterBox() const { return m_filterBox; }
    QCheckBox *filterSwitch() const { return m_filterSwitch; }
    QProgressBar *progressBar() const { return m_progress; }
    ShippingDateEdit *shippingDate() const { return m_date; }
    QLineEdit *postOffice() const { return m_postOffice; }
    QCheckBox *check(const QString &name) const { return m_checks.value(name); }
    QPushButton *button(const QString &name) const { return m_buttons.value(name); }
    QLabel *statusText() const { return m_status; }

    // The design size (884 x 569 at 106 dots per inch), scaled to the screen.
    static QSize designedSize(qreal logicalDpi);

public slots:
    void FormActivate();
    void Seleziona(bool value);
    void Button1Click(); // "Seleziona (tutti)"
    void Button2Click(); // "Deseleziona (tutti)"
    void Button3Click(); // "Crea Raccomandate dagli esecutori selezionati"
    void Button4Click(); // "Chiudi"; Esc outside the filters does the same

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildLeft();
    QWidget *buildRight();
    QPushButton *makeButton(const QString &name, const QString &caption, const QString &hint);
    QCheckBox *makeCheck(const QString &name, const QString &caption);
    BatchOptions options() const;
    void filterRowEdited();
    void filterBoxEdited();
    void applyFilter(const QString &expression);
    void clearFilter();
    void showCopyProgress(int percent);

    table::Table &m_book;
    letters::WorkingSet &m_letters;
    SelectionCopy m_copy;
    SelectionGridModel *m_model = nullptr;
    QSortFilterProxyModel *m_order = nullptr;
    SelectionGrid *m_grid = nullptr;
    ui::TableGrid *m_senders = nullptr;
    QProgressBar *m_progress = nullptr;
    QLineEdit *m_filterBox = nullptr;
    QCheckBox *m_filterSwitch = nullptr;
    ShippingDateEdit *m_date = nullptr;
    QLineEdit *m_postOffice = nullptr;
    QLabel *m_status = nullptr;
    QHash<QString, QCheckBox *> m_checks;
    QHash<QString, QPushButton *> m_buttons;
    bool m_builtOnce = false;
};

// The program-wide reference to the current batch-creation window.
extern TFormCreaAutomatico *FormCreaAutomatico;

} // namespace velmora::batch
