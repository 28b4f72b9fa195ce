#include "VeltBS/CBmpFile.h"

#include "platform/File.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace velt::base {

namespace {

constexpr std::uint32_t kRgb = 0, kBitFields = 3;
// Larger pictures than this are not what the programs keep beside them.
constexpr std::uint64_t kMaxPixels = 1ull << 26;

std::uint32_t U32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The value of a bit-field mask scaled to 0..255.
std::uint32_t Channel(std::uint32_t v, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = __builtin_ctz(mask);
    std::uint32_t max = mask >> shift;
    return static_cast<std::uint32_t>((((v & mask) >> shift) * 255ull + max / 2) / max);
}

} // namespace

CBmpFile::~CBmpFile() = default;

int CBmpFile::ReadImage(const char* path, Palette* palette)
{
    if (path == nullptr)
        return 0;
    // Judged by its head first: the picture's size and depth bound the
    // bytes it takes (a later colour profile among them).
    auto judge = [](const platform::FileHead& h) {
        const std::string head = h.Bytes(0, 14 + 40);
        const auto* p = reinterpret_cast<const unsigned char*>(head.data());
        if (head.size() < 14 + 40 || U16(p) != 0x4D42)
            return platform::HeadVerdict::Refuse("it is not a bitmap (BMP) file");
        const std::uint64_t width = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(
            static_cast<std::int32_t>(U32(p + 18)))));
        const std::uint64_t height = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(
            static_cast<std::int32_t>(U32(p + 22)))));
        const std::uint64_t bpp = U16(p + 28);
        if (width * height > kMaxPixels || bpp > 32)
            return platform::HeadVerdict::Refuse("its picture is larger than any the programs keep beside them");
        const std::uint64_t stride = ((width * bpp + 31) / 32) * 4;
        constexpr std::uint64_t kProfileRoom = std::uint64_t(1) << 20;
        return platform::HeadVerdict::Holds(14 + std::uint64_t(U32(p + 14)) + 12 + 4 * 256 + stride * height +
                                            kProfileRoom);
    };
    std::string file;
    if (!platform::ReadFileByHead(platform::ToNativePath(path), file, judge))
        return 0;
    const auto* d = reinterpret_cast<const unsigned char*>(file.data());
    const std::uint64_t size = file.size();
    if (size < 14 + 40 || U16(d) != 0x4D42)
        return 0;

    const unsigned char* info = d + 14;
    const std::uint32_t headerSize = U32(info);
    const std::int32_t width = static_cast<std::int32_t>(U32(info + 4));
    const std::int32_t rawHeight = static_cast<std::int32_t>(U32(info + 8));
    const int planes = U16(info + 12);
    const int bpp = U16(info + 14);
    const std::uint32_t compression = U32(info + 16);
    const std::uint32_t usedColours = U32(info + 32);
    if (headerSize < 40 || 14ull + headerSize > size || planes != 1 || width <= 0 || rawHeight == 0 ||
        rawHeight == INT32_MIN)
        return 0;
    if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32))
        return 0;
    if (!(compression == kRgb || (compression == kBitFields && (bpp == 16 || bpp == 32))))
        return 0;
    const bool topDown = rawHeight < 0;
    const std::uint64_t height = topDown ? -static_cast<std::int64_t>(rawHeight) : rawHeight;
    if (static_cast<std::uint64_t>(width) * height > kMaxPixels)
        return 0;

    // The colour table follows the information header; bit-field masks
    // come before it.
    std::uint64_t colours = usedColours != 0 ? usedColours : (bpp <= 8 ? 1ull << bpp : 0);
    if (bpp <= 8 && colours > (1ull << bpp))
        return 0;
    std::uint64_t tableAt = 14ull + headerSize;
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bpp == 32)
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (compression == kBitFields) {
        // A 40-byte header keeps the masks after it; longer ones inside.
        std::uint64_t maskAt = headerSize == 40 ? tableAt : 14 + 40;
        if (maskAt + 12 > size)
            return 0;
        for (int i = 0; i < 3; ++i)
            masks[i] = U32(d + maskAt + 4 * i);
        if (headerSize == 40)
            tableAt += 12;
    }
    const std::uint64_t bitsAt = tableAt + 4 * colours;
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
    if (bitsAt > size || stride * height > size - bitsAt)
        return 0;

    std::vector<std::uint32_t> table(colours);
    for (std::uint64_t i = 0; i < colours; ++i) {
        const unsigned char* q = d + tableAt + 4 * i;
        table[i] = static_cast<std::uint32_t>(q[2]) << 16 | q[1] << 8 | q[0];
    }

    Bitmap image;
    image.width = width;
    image.height = static_cast<int>(height);
    image.bitsPerPixel = bpp;
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::uint64_t row = 0; row < height; ++row) {
        const unsigned char* src = d + bitsAt + stride * (topDown ? row : height - 1 - row);
        std::uint32_t* out = image.pixels.data() + row * width;
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint32_t px;
            switch (bpp) {
            case 1:
            case 4:
            case 8: {
                std::uint64_t bit = static_cast<std::uint64_t>(x) * bpp;
                unsigned v = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                if (v >= colours)
                    return 0;
                px = table[v];
                break;
            }
            case 16: {
                std::uint32_t v = U16(src + 2 * x);
                px = Channel(v, masks[0]) << 16 | Channel(v, masks[1]) << 8 | Channel(v, masks[2]);
                break;
            }
            case 24: px = static_cast<std::uint32_t>(src[3 * x + 2]) << 16 | src[3 * x + 1] << 8 | src[3 * x]; break;
            default: {
                std::uint32_t v = U32(src + 4 * x);
                px = Channel(v, masks[0]) << 16 | Channel(v, masks[1]) << 8 | Channel(v, masks[2]);
                break;
            }
            }
            out[x] = px;
        }
    }

    // A true-colour file may carry a palette for screens of few colours.
    if (palette != nullptr && colours > 0 && colours <= 256) {
        palette->entries.clear();
        for (std::uint32_t c : table)
            palette->entries.push_back(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    }
    bitmap = std::move(image);
    return 1;
}

std::string BmpFileName(const std::string& name)
{
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".bmp") == 0)
        return name;
    return name + ".bmp";
}

namespace {

void PutLittle(std::string& s, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

std::string EncodeBmp24(const Dib24& image)
{
    const std::uint32_t size = static_cast<std::uint32_t>(image.ImageSize());
    std::string s(54, '\0');
    s[0] = 'B';
    s[1] = 'M';
    PutLittle(s, 2, size + 54, 4);
    PutLittle(s, 10, 54, 4);
    PutLittle(s, 14, 40, 4);
    PutLittle(s, 18, static_cast<std::uint32_t>(image.width), 4);
    PutLittle(s, 22, static_cast<std::uint32_t>(image.height), 4);
    PutLittle(s, 26, 1, 2);
    PutLittle(s, 28, 24, 2);
    PutLittle(s, 34, size, 4);
    s.append(reinterpret_cast<const char*>(image.bits.data()), std::min<std::size_t>(size, image.bits.size()));
    s.resize(54 + static_cast<std::size_t>(size), '\0');
    return s;
}

bool WriteBmp24(const std::string& path, const Dib24& image)
{
    if (image.width <= 0 || image.height <= 0)
        return false;
    return platform::WriteFileAtomically(path, EncodeBmp24(image));
}

} // namespace velt::base
