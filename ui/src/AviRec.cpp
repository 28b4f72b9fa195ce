#include "VeltWD/AviRec.h"

#include "Messages.h"
#include "platform/ui/MotionJpeg.h"

using namespace velt::wd;

namespace velt::wd {

CAviRec::~CAviRec()
{
    EndWriteAvi();
}

int CAviRec::BeginWriteAvi(const char* name, int width, int height, int frames, int rate)
{
    if (IsWriting())
        EndWriteAvi();
    if (!name)
        return 0;
    m_limit = frames;
    m_rate = rate;
    m_width = width;
    m_height = height;
    m_compressed = VwdMessage(40110, {}, MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES ? 1 : 0;
    platform::AviWriter::Encoder encoder;
    if (m_compressed)
        encoder = platform::ui::MotionJpegEncoder();
    return m_writer.Begin(name, width, height, frames, rate, std::move(encoder)) ? 1 : 0;
}

int CAviRec::WriteAvi(const unsigned char* bits, int size)
{
    return m_writer.WriteFrame(bits, size) ? 1 : 0;
}

void CAviRec::EndWriteAvi()
{
    if (IsWriting())
        m_writer.End();
}

} // namespace velt::wd
