#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

// Writes into one folder fail as on a full disk (ENOSPC): linked into a test
// through velmora_test_fulldisk, or loaded into a program it starts (fullDiskFor).
extern "C" void velmora_fill_disk(const char *folder);

// Fills the disk of `folder` for as long as it lives.
class FullDisk {
public:
    explicit FullDisk(const QString &folder)
    {
        velmora_fill_disk(QFile::encodeName(QDir(folder).canonicalPath()).constData());
    }
    ~FullDisk() { velmora_fill_disk(nullptr); }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
};

#ifdef VELMORA_FULL_DISK_LIBRARY
// The environment of a program whose writes into `folder` fail as on a full disk.
inline QProcessEnvironment fullDiskFor(const QString &folder,
                                       QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELMORA_FULL_DISK_LIBRARY));
    env.insert(QStringLiteral("VELMORA_FULL_DISK"), QDir(folder).canonicalPath());
    return env;
}
#endif
