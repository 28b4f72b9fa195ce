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
    limit_ = frames;
    rate_ = rate;
    width_ = width;
    height_ = height;
    compressed_ = VwdMessage(40110, {}, MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES ? 1 : 0;
    platform::AviWriter::Encoder encoder;
    if (compressed_)
        encoder = platform::ui::MotionJpegEncoder();
    return writer_.Begin(name, width, height, frames, rate, std::move(encoder)) ? 1 : 0;
}

int CAviRec::WriteAvi(const unsigned char* bits, int size)
{
    return writer_.WriteFrame(bits, size) ? 1 : 0;
}

void CAviRec::EndWriteAvi()
{
    if (IsWriting())
        writer_.End();
}

} // namespace velt::wd
