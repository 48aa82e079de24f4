/*
 * Restores and saves one window's kept values in its own section of the settings store. restore
 * reads FormVersion, then the placement through PlacementText::choose, then each StoredValue,
 * which is parsed by its kind through StoredText and passed to its set. save writes FormVersion
 * "0", the placement's values and each value's text, syncs, and reports a write the store refused.
 * The two flags tie these together: save writes nothing until restore has run, and each run marks
 * the store so that needsSave tells the window whether to save.
 */
#include "settings/FormStorage.h"

#include "files/SystemReason.h"
#include "settings/SettingsFile.h"
#include "settings/StoredText.h"

#include <QDir>
#include <QSettings>
#include <QStringList>

#include <cerrno>

namespace velmora::settings {

namespace {

// A stored value as text; QSettings may hand back a text with commas as a list.
std::optional<QString> readText(QSettings &s, const QString &name)
{
    const QVariant v = s.value(name);
    if (!v.isValid())
        return std::nullopt;
    // A position such as "10,20,810,620" can come back as four strings, and is joined into one
    // text again.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

} // namespace

FormStorage::FormStorage(QString section, QList<StoredValue> values)
    : m_section(std::move(section))
    , m_values(std::move(values))
{
}

void FormStorage::restore()
{
    std::unique_ptr<QSettings> s = SettingsFile::open();
    // With no store nothing is read, a placement (if set) gets the designed place, and the store
    // still counts as restored, so save runs later.
    if (s)
        s->beginGroup(m_section);
    const std::optional<QString> version = s ? readText(*s, QStringLiteral("FormVersion")) : std::nullopt;
    // A negative version marks values that are not to be restored.
    if (s && (!version || StoredText::toWholeNumber(*version) >= 0)) {
        if (m_placement) {
            QSettings &store = *s;
            m_placement->apply(PlacementText::choose([&store](const QString &name) { return readText(store, name); },
                                                     m_placement->current()));
        }
        for (const StoredValue &value : std::as_const(m_values)) {
            if (const std::optional<QString> text = readText(*s, value.name()))
                restoreValue(value, text->trimmed());
        }
    } else if (m_placement) {
        m_placement->apply(PlacementChoice{}); // the designed place, centred
    }
    m_restored = true;
    m_saved = false;
}

void FormStorage::restoreValue(const StoredValue &value, const QString &text)
{
    switch (value.kind) {
    case StoredKind::Fraction:
        // The text is read with the machine's locale, and "." is also taken as its decimal point.
        if (const std::optional<double> n = StoredText::toFraction(text))
            value.set(*n);
        break;
    case StoredKind::WholeNumber:
        // Unlike the other kinds, an unreadable whole number is not skipped: it is set as 0.
        value.set(StoredText::toWholeNumber(text));
        break;
    case StoredKind::Check:
        if (const std::optional<bool> on = StoredText::toCheck(text))
            value.set(*on);
        break;
    case StoredKind::Text:
        value.set(text);
        break;
    }
}

SaveResult FormStorage::save()
{
    // Before restore, nothing is written and m_saved stays false.
    if (!m_restored)
        return {};
    std::unique_ptr<QSettings> s = SettingsFile::open();
    if (!s) {
        m_saved = true;
        return {};
    }
    s->beginGroup(m_section);
    // "0" is a non-negative version, so the next restore reads these values.
    s->setValue(QStringLiteral("FormVersion"), QStringLiteral("0"));
    if (m_placement) {
        for (const auto &[name, text] : PlacementText::values(m_placement->current()))
            s->setValue(name, text);
    }
    for (const StoredValue &value : std::as_const(m_values)) {
        const QVariant now = value.get();
        QString text;
        switch (value.kind) {
        case StoredKind::Fraction:
            text = StoredText::fromFraction(now.toDouble());
            break;
        case StoredKind::WholeNumber:
            text = StoredText::fromWholeNumber(now.toInt());
            break;
        case StoredKind::Check:
            text = StoredText::fromCheck(now.toBool());
            break;
        case StoredKind::Text:
            text = StoredText::fromText(now.toString());
            break;
        }
        s->setValue(value.name(), text);
    }
    s->endGroup();
    // errno is cleared so that a code left by sync can name the reason in the message.
    errno = 0;
    s->sync();
    const int failure = errno;
    // Saved also when the write failed: the error is shown once, not again when the
    // window goes away.
    m_saved = true;
    // A damaged file (FormatError) has just been written anew with the window's values.
    if (s->status() == QSettings::AccessError) {
        return {false,
                QStringLiteral("Impossibile salvare le impostazioni in \"%1\": %2.")
                    .arg(QDir::toNativeSeparators(s->fileName()),
                         failure ? files::systemReason(failure) : QStringLiteral("la posizione non è scrivibile"))};
    }
    return {};
}

} // namespace velmora::settings
