#pragma once

#include "report/model/ReportPage.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

namespace velmora::reportui {

// "Imposta pagina" of the preview: paper size, orientation and the four
// margins of the first report page.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    PageSetupDialog(const report::ReportPage &page, QWidget *parent = nullptr);

    // Writes the choices into the page: paper (swapped for landscape),
    // orientation and the margins as shown.
    void applyTo(report::ReportPage &page) const;

    QComboBox *paper() const { return m_paper; }
    QDoubleSpinBox *paperWidth() const { return m_width; }
    QDoubleSpinBox *paperHeight() const { return m_height; }
    QRadioButton *portrait() const { return m_portrait; }
    QRadioButton *landscape() const { return m_landscape; }
    QDoubleSpinBox *margin(const QString &side) const; // "left", "right", "top", "bottom"

private:
    void paperChosen(int index);

    QComboBox *m_paper = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QRadioButton *m_portrait = nullptr;
    QRadioButton *m_landscape = nullptr;
    QDoubleSpinBox *m_left = nullptr;
    QDoubleSpinBox *m_right = nullptr;
    QDoubleSpinBox *m_top = nullptr;
    QDoubleSpinBox *m_bottom = nullptr;
};

} // namespace velmora::reportui
