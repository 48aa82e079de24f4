/*
 * Keeps the printer calibration profiles as a QSettings array under "Calibrazione". all reads
 * every entry that names a printer. find, store and remove each start from all(), and store and
 * remove rewrite the whole array through writeAll. Every change is therefore a read of the full
 * list followed by a full rewrite.
 */
#include "settings/PrinterProfiles.h"

#include "settings/SettingsFile.h"
#include "settings/StoredText.h"

namespace velmora::settings::PrinterProfiles {

namespace {

const QString kSection = QStringLiteral("Calibrazione");

// One value of the kept list; a missing or unreadable number keeps the
// neutral value rather than moving a print by a garbled one.
double number(QSettings &s, const QString &key, double neutral)
{
    // Read with the C locale to match the "." that fromFraction writes whatever the machine's
    // settings: "0.5" gives 0.5, and "abc" gives the neutral value.
    const auto value = StoredText::toFraction(s.value(key).toString(), QLocale::c());
    return value.value_or(neutral);
}

bool writeAll(const QList<PrinterProfile> &profiles)
{
    std::unique_ptr<QSettings> s = SettingsFile::open();
    if (!s)
        return false;
    // The old section goes first, so a shorter list leaves none of the entries that a longer one
    // wrote before.
    s->remove(kSection);
    s->beginWriteArray(kSection, int(profiles.size()));
    for (int i = 0; i < profiles.size(); ++i) {
        const PrinterProfile &p = profiles.at(i);
        s->setArrayIndex(i);
        s->setValue(QStringLiteral("Stampante"), p.printer);
        s->setValue(QStringLiteral("Nome"), StoredText::fromText(p.name));
        s->setValue(QStringLiteral("SpostamentoX"), StoredText::fromFraction(p.offsetX));
        s->setValue(QStringLiteral("SpostamentoY"), StoredText::fromFraction(p.offsetY));
        s->setValue(QStringLiteral("ScalaX"), StoredText::fromFraction(p.scaleX));
        s->setValue(QStringLiteral("ScalaY"), StoredText::fromFraction(p.scaleY));
    }
    s->endArray();
    s->sync();
    return s->status() == QSettings::NoError;
}

} // namespace

QList<PrinterProfile> all()
{
    QList<PrinterProfile> profiles;
    std::unique_ptr<QSettings> s = SettingsFile::open();
    if (!s)
        return profiles;
    const int count = s->beginReadArray(kSection);
    for (int i = 0; i < count; ++i) {
        s->setArrayIndex(i);
        PrinterProfile p;
        p.printer = s->value(QStringLiteral("Stampante")).toString();
        // Entries without a printer are dropped here, and so vanish at the next write.
        if (p.printer.isEmpty())
            continue;
        p.name = s->value(QStringLiteral("Nome")).toString();
        p.offsetX = number(*s, QStringLiteral("SpostamentoX"), 0);
        p.offsetY = number(*s, QStringLiteral("SpostamentoY"), 0);
        p.scaleX = number(*s, QStringLiteral("ScalaX"), 1);
        p.scaleY = number(*s, QStringLiteral("ScalaY"), 1);
        profiles.append(p);
    }
    s->endArray();
    return profiles;
}

std::optional<PrinterProfile> find(const QString &printer)
{
    for (const PrinterProfile &p : all()) {
        if (p.printer == printer)
            return p;
    }
    return std::nullopt;
}

bool store(const PrinterProfile &profile)
{
    QList<PrinterProfile> profiles = all();
    bool replaced = false;
    // Every entry for the same printer is replaced, not only the first.
    for (PrinterProfile &p : profiles) {
        if (p.printer == profile.printer) {
            p = profile;
            replaced = true;
        }
    }
    if (!replaced)
        profiles.append(profile);
    return writeAll(profiles);
}

bool remove(const QString &printer)
{
    QList<PrinterProfile> profiles = all();
    const auto removed = profiles.removeIf([&](const PrinterProfile &p) { return p.printer == printer; });
    // When nothing matched, including when there is no store, the result is false and nothing is
    // written.
    return removed > 0 && writeAll(profiles);
}

} // namespace velmora::settings::PrinterProfiles
