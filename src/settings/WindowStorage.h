#pragma once

#include "settings/FormStorage.h"

#include <QMargins>
#include <QObject>

class QAbstractButton;
class QDoubleSpinBox;
class QLineEdit;
class QWidget;

namespace velmora::settings {

// Hooks a window's settings store to the window: restored every time the window is
// shown, before the window's own show handling; saved when the window closes (after
// its own close handler let it close) or goes away unsaved since the last restore.
// A window never shown writes nothing. A failed save is shown, the window still closes.
class WindowStorage : public QObject {
    Q_OBJECT
public:
    // `section` is the window's class name; `values` the stored controls, in order.
    // With `keepPlacement` the window also keeps its place on the screen.
    WindowStorage(QWidget *window, const QString &section, QList<StoredValue> values, bool keepPlacement = false);
    ~WindowStorage() override;

    FormStorage &store() { return m_store; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void save();
    WindowPlacement placementNow() const;
    void applyPlacement(const PlacementChoice &choice);
    QMargins frameMargins() const;

    QWidget *m_window;
    FormStorage m_store;
};

// Bindings of the usual controls, named by their object names.
// A spin box's `Value`, a fraction.
StoredValue storedValue(QDoubleSpinBox *box);
// An edit's `Text`, kept without surrounding spaces.
StoredValue storedText(QLineEdit *edit);
// A button's `Checked`. Restoring "True" on a radio button clicks it, as the user
// would; "False" leaves a radio button alone.
StoredValue storedChecked(QAbstractButton *button);
// A whole number read and written through the control's Qt property `qtProperty`
// (an `ItemIndex` of a choice group, for instance).
StoredValue storedWholeNumber(QObject *control, const QString &property, const char *qtProperty);

} // namespace velmora::settings
