#include "printing/HeldReport.h"

#include "report/builtin/BuiltinLayouts.h"
#include "report/fr3/Fr3Reader.h"

namespace velmora::printing {

HeldReport::HeldReport()
{
    reset();
}

void HeldReport::reset()
{
    m_report = report::BuiltinLayouts::letterLayout();
    m_report.fileName.clear();
    m_missingFile.clear();
    m_readErrors.clear();
}

bool HeldReport::load(const QString &path, QStringList *errors)
{
    m_report.clear();
    m_readErrors.clear();
    report::Fr3ReadResult read = report::Fr3Reader::readFile(path);
    if (!read.fileFound) {
        m_report.clear();
        m_missingFile = path;
        return false;
    }
    m_missingFile.clear();
    m_report = std::move(read.report);
    m_report.fileName = path;
    m_readErrors = read.errorMessages();
    if (errors)
        errors->append(m_readErrors);
    return true;
}

} // namespace velmora::printing
