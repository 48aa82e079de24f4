#pragma once

#include "printing/CalibrationFit.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::printing {

// "Calibra stampante": prints the calibration sheet, takes where its
// crosshairs landed (mm from the paper's top-left corner, to 0.1 mm), shows
// the fitted offset, scale and residual, and keeps the correcting profile
// under the printer's (and tray's) name in the stored settings.
class CalibrationDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalibrationDialog(QWidget *parent = nullptr);

    // Every print looks up the stored profiles from now on.
    static void useStoredProfiles();

    QComboBox *printerBox() const { return m_printer; }
    QComboBox *trayBox() const { return m_tray; }
    QDoubleSpinBox *measureX(int crosshair) const { return m_measuredX.at(crosshair); }
    QDoubleSpinBox *measureY(int crosshair) const { return m_measuredY.at(crosshair); }
    QLineEdit *nameEdit() const { return m_name; }
    QLabel *resultLabel() const { return m_result; }
    QLabel *keptLabel() const { return m_kept; }
    QPushButton *printSheetButton() const { return m_printSheet; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *removeButton() const { return m_remove; }

    CalibrationFit currentFit() const;
    QString printerKey() const;

public slots:
    void printSheet();
    void saveProfile();
    void removeProfile();

private:
    void updateResult();
    void updateKept();

    QComboBox *m_printer = nullptr;
    QComboBox *m_tray = nullptr;
    QList<QDoubleSpinBox *> m_measuredX;
    QList<QDoubleSpinBox *> m_measuredY;
    QLineEdit *m_name = nullptr;
    bool m_nameTyped = false; // until the clerk types a name it follows the printer's
    QLabel *m_result = nullptr;
    QLabel *m_kept = nullptr;
    QPushButton *m_printSheet = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_remove = nullptr;
};

} // namespace velmora::printing
