#include "VeltDocument/CnvExp.h"

#include "CnvExpConverter.h"
#include "VeltDB/ExpFile.h"
#include "VeltDB/RestartFile.h"
#include "platform/NumericLocale.h"
#include "platform/File.h"
#include "platform/Paths.h"

#include <cstdarg>
#include <new>
#include <stdexcept>

using namespace velt::base;
using namespace velt::db;

namespace velt::doc {

namespace cnvexp {

std::string Printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string s = platform::VFormatC(fmt, args);
    va_end(args);
    return s;
}

namespace {

void WriteAll(CFile& file, const std::vector<unsigned char>& bytes)
{
    constexpr std::size_t kChunk = std::size_t(1) << 30;
    for (std::size_t at = 0; at < bytes.size(); at += kChunk)
        file.Write(bytes.data() + at, static_cast<UINT>(std::min(kChunk, bytes.size() - at)));
}

} // namespace

void Converter::Run(const std::string& inFolder, const std::string& outFolder, const std::string& potLibFolder,
                    const std::string& zepTail, const std::string& expTail, const std::string& rstTail,
                    const std::string& functypeName)
{
    const char* name = m_name.c_str();
    const std::string zepPath = platform::JoinPath(inFolder, m_name + zepTail);
    const std::string expPath = platform::JoinPath(inFolder, m_name + expTail);
    const std::string functypePath = platform::JoinPath(potLibFolder, functypeName);

    // The failures name the file and, as the saves do, the cause.
    auto because = [name](const char* what, const CFileException& e) {
        return Printf(what, name) + ": " + e.DescribeCause().str() + ".";
    };
    std::string zep;
    try {
        // A file that opens but whose head is no MD input's cannot be read.
        bool judged = false;
        auto judge = [&judged](const platform::FileHead& h) {
            judged = true;
            return CZepDoc::JudgeHead(h);
        };
        if (CFileException e;
            !platform::ReadFileByHead(platform::ToNativePath(zepPath), zep, judge, CZepDoc::kFileLimit, &e))
            throw judged ? Failure {13, because("Cannot read %s.zep", e)} : Failure {7, because("Cannot open %s.zep", e)};
    } catch (const std::bad_alloc&) {
        throw Failure {18, "Allocation error."};
    }
    velt::base::ByteReader in(zep, m_name + ".zep");
    try {
        ReadFirstPart(in);
    } catch (const velt::base::ByteReadError&) {
        throw Failure {13, Printf("Cannot read %s.zep.", name)};
    } catch (const std::bad_alloc&) {
        throw Failure {18, "Allocation error."};
    }

    // Written under a temporary name and renamed only when complete.
    platform::SafeFileWriter exp(expPath);
    if (CFileException e; !exp.Open(&e))
        throw Failure {9, because("Cannot open %s.exp", e)};

    m_counts[0] = 1;
    const bool extend = velt::base::PeekInt(m_optionBlock1, OptionBlock1Offset(32)) == 1 &&
        velt::base::PeekInt(m_optionBlock1, OptionBlock1Offset(33)) == 0;
    m_counts[1] = static_cast<std::int32_t>(std::int64_t(m_totalSteps) +
                                            (extend ? velt::base::PeekInt(m_optionBlock1, OptionBlock1Offset(34)) : 0));
    std::int64_t molecules = 0;
    for (const auto& m : m_kinds)
        molecules += m.molecules;
    auto atLeastOne = [](std::int64_t v) { return static_cast<std::int32_t>(v == 0 ? 1 : v); };
    m_counts[2] = atLeastOne((std::int64_t(m_totalSteps) - 1) / 100);
    m_counts[3] = atLeastOne(m_placementCount / 10);
    m_counts[4] = atLeastOne(molecules / 10);

    try {
        ReadFunctypes(functypePath, functypeName);
    } catch (const std::bad_alloc&) {
        throw Failure {19, "Allocation error."};
    }

    std::vector<unsigned char> image;
    try {
        try {
            ReadRest(in);
        } catch (const velt::base::ByteReadError&) {
            throw Failure {14, Printf("Cannot read %s.zep.", name)};
        }
        Build();
        zep.clear();
        zep.shrink_to_fit();
        image = velt::db::ExpFile::Write(EngineRecords());
    } catch (const std::bad_alloc&) {
        throw Failure {20, "Allocation error."};
    } catch (const std::length_error&) {
        throw Failure {17, Printf("Cannot write %s.exp.", name)};
    }

    try {
        WriteAll(exp.File(), image);
    } catch (const CFileException& e) {
        throw Failure {17, because("Cannot write %s.exp", e)};
    }

    if (!m_previousRun.empty()) {
        const std::string rstPath = platform::JoinPath(outFolder, m_previousRun + rstTail);
        const std::string rstName = m_previousRun + rstTail;
        std::string raw;
        bool judged = false;
        auto judge = [&judged](const platform::FileHead& h) {
            judged = true;
            return velt::db::RestartFile::JudgeHead(h);
        };
        try {
            if (CFileException e; !platform::ReadFileByHead(rstPath, raw, judge, velt::db::RestartFile::kFileLimit, &e))
                throw Failure {CnvExp::kRestartUnreadable,
                               judged
                                   ? Printf("The restart file %s cannot be used", rstName.c_str()) + ": " + rstName +
                                       ": " + e.DescribeCause().str() + "."
                                   : Printf("Cannot open %s", rstName.c_str()) + ": " + e.DescribeCause().str() + "."};
        } catch (const std::bad_alloc&) {
            throw Failure {20, "Allocation error."};
        }
        const std::vector<unsigned char> restart(raw.begin(), raw.end());
        raw.clear();
        raw.shrink_to_fit();
        // A cut or damaged restart file is named here: the engine would only
        // find the input it was copied into at fault.
        try {
            velt::db::RestartFile::Read(restart, m_previousRun + rstTail);
        } catch (const velt::base::ByteReadError& e) {
            throw Failure {CnvExp::kRestartUnreadable,
                           Printf("The restart file %s.rst cannot be used", m_previousRun.c_str()) + ": " + e.what() +
                               "."};
        } catch (const std::bad_alloc&) {
            throw Failure {20, "Allocation error."};
        }
        try {
            WriteAll(exp.File(), restart);
        } catch (const CFileException& e) {
            throw Failure {17, because("Cannot write %s.exp", e)};
        }
    }

    try {
        exp.Commit();
    } catch (const CFileException& e) {
        throw Failure {17, because("Cannot write %s.exp", e)};
    }
}

} // namespace cnvexp

using velt::doc::cnvexp::Converter;
using velt::doc::cnvexp::Failure;

CnvExp::CnvExp() = default;

CnvExp::~CnvExp() = default;

int CnvExp::Convert(const char* name, const char* inFolder, const char* outFolder, const char* potLibFolder,
                    const char* zepTail, const char* expTail, const char* rstTail, const char* functypeName)
{
    m_errorText.Empty();
    if (!name || !*name)
        return 7;
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    try {
        Converter converter(name, m_item7202, m_runMode, m_takeOver);
        converter.Run(text(inFolder), text(outFolder), text(potLibFolder), text(zepTail), text(expTail), text(rstTail),
                      text(functypeName));
    } catch (const Failure& f) {
        m_errorText = f.text.c_str();
        return f.code;
    } catch (const std::bad_alloc&) {
        m_errorText = "Allocation error.";
        return 20;
    }
    return 0;
}

} // namespace velt::doc
