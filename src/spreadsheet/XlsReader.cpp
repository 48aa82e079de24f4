#include "spreadsheet/XlsReader.h"
#include "files/SystemReason.h"

#include "spreadsheet/BiffDecoder.h"
#include "spreadsheet/BiffStream.h"
#include "spreadsheet/FormatDetector.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora::spreadsheet {

namespace {

struct GObjectDeleter {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter>;

void initGsf()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// libgsf reports broken containers on stderr as well as through its return values;
// the return values are what we act on, so the messages are kept quiet while we read.
class QuietGsfLog {
public:
    QuietGsfLog()
    {
        for (int i = 0; i < 3; ++i)
            m_ids[i] = g_log_set_handler(
                domains[i], GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);
    }
    ~QuietGsfLog()
    {
        for (int i = 0; i < 3; ++i)
            g_log_remove_handler(domains[i], m_ids[i]);
    }
    QuietGsfLog(const QuietGsfLog &) = delete;
    QuietGsfLog &operator=(const QuietGsfLog &) = delete;

private:
    static constexpr const char *domains[3] = {"libgsf", "libgsf:msole", "GLib-GObject"};
    guint m_ids[3] = {};
};

// The workbook stream inside the container. Records are small and read in order, so they
// are served from a window of the stream that is refilled a large piece at a time.
class GsfBiffStream : public BiffStream {
public:
    explicit GsfBiffStream(GsfInput *input)
        : m_input(input)
        , m_size(gsf_input_size(input))
    {
    }
    qint64 size() const override { return m_size; }
    bool read(qint64 offset, uchar *out, qint64 n) override
    {
        if (offset < 0 || n < 0 || offset + n > m_size)
            return false;
        while (n > 0) {
            if (offset < m_windowStart || offset >= m_windowStart + qint64(m_window.size())) {
                if (!fill(offset))
                    return false;
            }
            const qint64 at = offset - m_windowStart;
            const qint64 take = std::min<qint64>(n, qint64(m_window.size()) - at);
            std::memcpy(out, m_window.data() + at, size_t(take));
            out += take;
            offset += take;
            n -= take;
        }
        return true;
    }

private:
    bool fill(qint64 offset)
    {
        const qint64 length = std::min<qint64>(windowSize, m_size - offset);
        m_window.resize(size_t(length));
        m_windowStart = offset;
        if (gsf_input_tell(m_input) != offset && gsf_input_seek(m_input, offset, G_SEEK_SET)) {
            m_window.clear();
            return false;
        }
        if (!gsf_input_read(m_input, size_t(length), m_window.data())) {
            m_window.clear();
            return false;
        }
        return true;
    }

    static constexpr qint64 windowSize = 64 * 1024;
    GsfInput *m_input;
    qint64 m_size;
    std::vector<uchar> m_window;
    qint64 m_windowStart = 0;
};

} // namespace

ReadResult XlsReader::read(const QByteArray &data)
{
    const FormatDetector::Kind kind = FormatDetector::detect(data);
    if (kind == FormatDetector::Kind::BiffStream)
        return BiffDecoder::decode(data);
    if (kind != FormatDetector::Kind::CompoundDocument)
        return ReadResult::failure(ReadError::Kind::UnknownFormat);
    initGsf();
    GPtr<GsfInput> input(
        gsf_input_memory_new(reinterpret_cast<const guint8 *>(data.constData()), gsf_off_t(data.size()), FALSE));
    if (!input)
        return ReadResult::failure(ReadError::Kind::Damaged);
    return readContainer(input.get());
}

ReadResult XlsReader::readCompoundFile(const QString &path)
{
    initGsf();
    // The container is read sector by sector, mostly in order: a large stdio buffer lets
    // those reads be served from memory instead of one system call each.
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(name.constData(), "rb"), &std::fclose);
    if (!file)
        return ReadResult::failure(ReadError::Kind::CannotOpen, files::systemReason(errno));
    std::setvbuf(file.get(), nullptr, _IOFBF, 256 * 1024);
    GPtr<GsfInput> input(gsf_input_stdio_new_FILE(name.constData(), file.get(), TRUE));
    if (!input)
        return ReadResult::failure(ReadError::Kind::CannotOpen);
    return readContainer(input.get());
}

ReadResult XlsReader::readContainer(GsfInput *input)
{
    const QuietGsfLog quiet;
    GError *error = nullptr;
    GPtr<GsfInfile> container(gsf_infile_msole_new(input, &error));
    if (!container) {
        QString detail;
        if (error) {
            detail = QString::fromUtf8(error->message);
            g_error_free(error);
        }
        return ReadResult::failure(ReadError::Kind::Damaged, detail);
    }

    // Stream names are matched without regard to case, as Excel does.
    GPtr<GsfInput> stream;
    bool encryptedPackage = false;
    const int children = gsf_infile_num_children(container.get());
    for (int i = 0; i < children && !stream; ++i) {
        const char *name = gsf_infile_name_by_index(container.get(), i);
        if (!name)
            continue;
        const QByteArray n = QByteArray(name).toLower();
        if (n == "workbook" || n == "book")
            stream.reset(gsf_infile_child_by_index(container.get(), i));
        else if (n == "encryptedpackage" || n == "encryptioninfo")
            encryptedPackage = true;
    }
    if (!stream) {
        // An .xlsx with a password is a compound document holding the encrypted package.
        if (encryptedPackage)
            return ReadResult::failure(ReadError::Kind::Encrypted, QStringLiteral("pacchetto cifrato"));
        return ReadResult::failure(ReadError::Kind::UnknownFormat, QStringLiteral("nessun flusso Workbook"));
    }
    const gsf_off_t size = gsf_input_size(stream.get());
    // A stream is made of the container's own sectors: it cannot be larger than the file.
    if (size <= 0 || size > gsf_input_size(input))
        return ReadResult::failure(ReadError::Kind::Damaged,
                                   QStringLiteral("flusso Workbook di dimensione %1").arg(size));
    GsfBiffStream biff(stream.get());
    return BiffDecoder::decode(biff);
}

} // namespace velmora::spreadsheet
