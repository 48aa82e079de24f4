#pragma once

#include "settings/WindowPlacement.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace velmora::settings {

// How a stored property is written down (see StoredText).
enum class StoredKind { Fraction, WholeNumber, Check, Text };

// One property of a window's control that is kept from one run to the next, stored
// under "<control>_<property>". `get` gives the value now (double, int, bool or
// text by the kind); `set` takes a value read back and says whether the control took it.
struct StoredValue {
    QString control;
    QString property;
    StoredKind kind = StoredKind::Text;
    std::function<QVariant()> get;
    std::function<bool(const QVariant &)> set;

    QString name() const { return control + QLatin1Char('_') + property; }
};

// A window's placement on the screen, for the windows that keep it.
struct PlacementAccess {
    std::function<WindowPlacement()> current;
    std::function<void(const PlacementChoice &)> apply;
};

// The result of a save; `error` is the Italian text to show when it failed.
struct SaveResult {
    bool ok = true;
    QString error;
};

// The settings store of one window: its section of the settings file, the values
// it keeps in the order they are restored and saved, and whether it has been
// restored and saved. It knows nothing of widgets; the window binds its controls.
class FormStorage {
public:
    FormStorage(QString section, QList<StoredValue> values);

    void setPlacement(PlacementAccess placement) { m_placement = std::move(placement); }
    const QString &section() const { return m_section; }
    const QList<StoredValue> &values() const { return m_values; }

    // Reads the section and sets the controls; missing values leave them as they are,
    // unreadable ones are skipped in silence. Marks the store restored and not saved.
    void restore();
    // Writes "FormVersion", the placement and every value, then marks the store saved.
    // A store never restored writes nothing.
    SaveResult save();

    bool isRestored() const { return m_restored; }
    bool isSaved() const { return m_saved; }
    // Restored and changed hands since: the window should save when it goes away.
    bool needsSave() const { return m_restored && !m_saved; }

private:
    void restoreValue(const StoredValue &value, const QString &text);

    QString m_section;
    QList<StoredValue> m_values;
    std::optional<PlacementAccess> m_placement;
    bool m_restored = false;
    bool m_saved = false;
};

} // namespace velmora::settings
