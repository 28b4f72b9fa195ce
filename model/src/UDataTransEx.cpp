/*
 * Moves atoms, molecules and crystals between the program's objects and the clipboard as text
 * forms kept in a DataPackage. A SetData overload lets the object write itself through a
 * FileStream into memory and stores the result under a registered format id; GetData looks the id
 * up and runs the matching reader. The Cb methods wrap these: they fill a local package and hand
 * it to the clipboard, or copy one format out of it and read that. Init has to run first, because
 * the ids in m_unFormId are 0 until then and the id 0 is refused.
 */
#include "VeltDB/UDataTransEx.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <istream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

#include "VeltBS/FileStream.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"

using namespace velt::base;

namespace velt::db {

namespace {

constexpr int kLineLength = 512;
// Room for the time stamp's line with its NUL. That leaves 19 characters for the digits and the
// line end, and a present-day count of seconds takes ten.
constexpr int kTimeSize = 20;

// Collects written text up to a fixed number of bytes; a write beyond it
// fails, so that a form too large for its block is refused, not cut. The
// text grows as written: a generous bound costs nothing until it is used.
class BoundedTextBuffer : public std::streambuf {
public:
    explicit BoundedTextBuffer(std::size_t capacity) : m_capacity(capacity) { }
    const std::string& Text() const { return m_text; }

protected:
    int_type overflow(int_type c) override
    {
        // An eof argument carries no character, so it is answered with success. No put area is set
        // up, so single characters written to the stream arrive here one by one.
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        if (m_text.size() >= m_capacity)
            return traits_type::eof();
        m_text.push_back(traits_type::to_char_type(c));
        return c;
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        // Both write paths keep the text within the capacity, so this subtraction cannot wrap
        // around.
        const std::size_t room = m_capacity - m_text.size();
        // A count smaller than n is how the stream learns that the write failed. With a capacity
        // of 19 and 15 bytes held, a write of 10 stores 4 bytes and returns 4.
        const std::size_t k = std::min(room, static_cast<std::size_t>(n));
        m_text.append(s, k);
        return static_cast<std::streamsize>(k);
    }

private:
    std::string m_text;
    std::size_t m_capacity;
};

// The text a writer produces within size bytes, its NUL included; false
// when it does not fit or the writer fails.
bool WriteForm(int size, const std::function<void(FileStream&)>& write, std::string& text)
{
    // A size of 1 has room for the NUL alone. Zero and negative estimates stop here as well,
    // before the cast to an unsigned type would turn them into a huge capacity.
    if (size <= 1)
        return false;
    try {
        // One byte is held back for the NUL that SetText puts after the stored text.
        BoundedTextBuffer buffer(static_cast<std::size_t>(size) - 1);
        std::iostream out(&buffer);
        {
            FileStream fs(&out, kLineLength);
            write(fs);
        }
        // Assigned after the writer has returned, so a call that throws leaves the caller's string
        // as it was.
        text = buffer.Text();
        return true;
    } catch (const FsException&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// Runs a reader over a text; false when it throws.
bool ReadForm(const CString& text, const std::function<void(FileStream&)>& read)
{
    try {
        std::stringstream in(text.str());
        FileStream fs(&in, kLineLength);
        // The reader works on the caller's object directly, so a throw halfway may leave that
        // object partly filled although the result is false.
        read(fs);
        return true;
    } catch (const FsException&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

void WriteCentre(FileStream& fs, const Vertex3D& c)
{
    // Four decimals are kept, so a centre comes back rounded to 0.0001. The blanks between the
    // fields keep the numbers apart even when one outgrows its ten columns.
    fs.WriteLine("%10.4f %10.4f %10.4f", c.x, c.y, c.z);
}

Vertex3D ReadCentre(FileStream& fs)
{
    fs.ReadLine();
    Vertex3D c;
    fs >> c.x >> c.y >> c.z;
    return c;
}

// The centre line ends the text. A molecule's text carries its Z-matrix
// lines after the bonds, which its reader leaves unread, so the line right
// after what the reader took is not the centre.
Vertex3D ReadCentreAtEnd(FileStream& fs)
{
    // Every remaining line overwrites the one before it, so the last one survives. With three
    // Z-matrix lines left over, the loop reads four lines and keeps the fourth.
    std::string last;
    bool any = false;
    for (;;) {
        try {
            last = fs.ReadLine();
            any = true;
        } catch (const FsException& e) {
            // Running out of data is the expected way out of the loop; another cause is a real
            // read error and goes on to ReadForm.
            if (e.cause != FsException::endOfData)
                throw;
            break;
        }
    }
    if (!any)
        throw FsException(FsException::endOfData);
    // The line has already been consumed from fs, so it gets a small stream of its own, from which
    // ReadCentre can fetch it again.
    std::stringstream in(last);
    FileStream line(&in, kLineLength);
    return ReadCentre(line);
}

KesDbMolecule CopyAsKesMolecule(const DbMolecule& molecule)
{
    // An object that really is a KesDbMolecule is copied whole. For another DbMolecule just the
    // base part is assigned, and the rest keeps what the default constructor gave it.
    if (const auto* kes = dynamic_cast<const KesDbMolecule*>(&molecule))
        return *kes;
    KesDbMolecule copy;
    copy.DbMolecule::operator=(molecule);
    return copy;
}

} // namespace

// ------------------------------------------------------------------ UDataTrans

BOOL UDataTrans::IsCbFormAvailable(UINT format)
{
    return format != 0 && platform::Clipboard().IsFormatAvailable(format);
}

BOOL UDataTrans::SetText(platform::DataPackage* source, UINT format, const char* text, int length)
{
    if (!source || !text || format == 0)
        return FALSE;
    // A length below 1 asks for the text to be measured. A text too long for an int length plus
    // its NUL becomes 0 here and is refused below, as is an empty one.
    if (length < 1) {
        const std::size_t n = std::strlen(text);
        length = n > INT_MAX - 1 ? 0 : static_cast<int>(n);
    }
    if (length < 1)
        return FALSE;
    // The buffer is one byte longer than the text and starts zeroed, which supplies the NUL: "abc"
    // is stored as four bytes. With an explicit length, zero bytes inside the text are copied too.
    platform::ByteBuffer bytes(static_cast<std::size_t>(length) + 1, 0);
    std::memcpy(bytes.data(), text, static_cast<std::size_t>(length));
    source->SetData(format, std::move(bytes));
    return TRUE;
}

BOOL UDataTrans::GetText(const platform::DataPackage* object, UINT format, CString& text)
{
    // Cleared first, so a missing format leaves the caller an empty string and not an old value. A
    // form that yields empty text also counts as a failure.
    text.Empty();
    const platform::ByteBuffer* bytes = object && format != 0 ? object->GetData(format) : nullptr;
    if (!bytes)
        return FALSE;
    text = platform::TextFromClipboardBytes(*bytes);
    return text.IsEmpty() ? FALSE : TRUE;
}

// Copies the stored bytes into a new movable global block. The caller owns the block and has to
// release it with GlobalFree.
HGLOBAL UDataTrans::GetHandle(const platform::DataPackage* object, UINT format)
{
    const platform::ByteBuffer* bytes = object && format != 0 ? object->GetData(format) : nullptr;
    if (!bytes)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes->size());
    if (!block)
        return nullptr;
    if (!bytes->empty()) {
        std::memcpy(GlobalLock(block), bytes->data(), bytes->size());
        GlobalUnlock(block);
    }
    return block;
}

// ------------------------------------------------------------------ UDataTransEx

const CString UDataTransEx::m_strFormName[UD_COUNT] = {
    "3DKesAtmData", "3DKesMolData", "3DKesMcrData", "3DMolData", "3DMolData1", "3DMolData2", "MDLCT", "3DKesTime",
};
// Indexed by UDFORMAT, as is m_strFormName, so the names must stand in the order of that
// enumeration. An entry of 0 means not registered.
UINT UDataTransEx::m_unFormId[UD_COUNT] = {};
std::int64_t UDataTransEx::m_ttSetTime = 0;

void UDataTransEx::Init()
{
    for (int i = 0; i < UD_COUNT; ++i)
        m_unFormId[i] = platform::RegisterClipboardFormat(m_strFormName[i]);
}

UINT UDataTransEx::GetCbFormId(UDFORMAT format)
{
    // A value outside the table gives 0, which SetText, GetText, GetHandle and FromClipboard treat
    // as no format.
    return format >= 0 && format < UD_COUNT ? m_unFormId[format] : 0;
}

BOOL UDataTransEx::IsCbFormAvailable(UDFORMAT format)
{
    return UDataTrans::IsCbFormAvailable(GetCbFormId(format));
}

BOOL UDataTransEx::SetData(platform::DataPackage* source, KesDbAtomV* atom)
{
    if (!source || !atom)
        return FALSE;
    std::string text;
    if (!WriteForm(
            atom->GetKestrionClipboardSize(), [&](FileStream& fs) { atom->WriteAtom(fs); }, text))
        return FALSE;
    return SetText(source, GetCbFormId(UD_ATOM), text.c_str(), static_cast<int>(text.size()));
}

BOOL UDataTransEx::GetData(const platform::DataPackage* object, KesDbAtomV* atom, UDFORMAT format)
{
    CString text;
    if (!atom || format != UD_ATOM || !GetText(object, GetCbFormId(format), text))
        return FALSE;
    return ReadForm(text, [&](FileStream& fs) { atom->ReadAtom(fs); }) ? TRUE : FALSE;
}

BOOL UDataTransEx::SetData(platform::DataPackage* source, KesDbMolecule* molecule, Vertex3D centre)
{
    if (!source || !molecule)
        return FALSE;
    // The three forms below are tried independently, and one that cannot be written does not hold
    // back the others. TRUE means that at least one is in the package.
    BOOL any = FALSE;
    std::string text;

    // The own form: its size is the molecule's estimate and the centre line.
    const long long ownSize = static_cast<long long>(molecule->GetKestrionClipboardSize()) + 80;
    // The sum is formed in long long because an estimate close to INT_MAX plus 80 would overflow
    // an int. The centre line needs 32 characters for three ten-wide fields and two blanks, plus
    // its line end.
    if (ownSize <= INT_MAX &&
        WriteForm(
            static_cast<int>(ownSize),
            [&](FileStream& fs) {
                molecule->WriteMoldb(fs);
                WriteCentre(fs, centre);
            },
            text) &&
        SetText(source, GetCbFormId(UD_MOLECULE), text.c_str(), static_cast<int>(text.size())))
        any = TRUE;

    if (WriteForm(
            molecule->GetMopacClipboardSize(), [&](FileStream& fs) { molecule->WriteMopac(fs); }, text) &&
        SetText(source, GetCbFormId(UD_MOPAC), text.c_str(), static_cast<int>(text.size())))
        any = TRUE;

    // MDL's clipboard layout: length-prefixed lines at the start of a block
    // of the estimated size, zero bytes after them. Length bytes may be 0,
    // so the block goes with its explicit length.
    const int mdlSize = molecule->GetMdlClipboardSize();
    if (mdlSize > 0) {
        try {
            // The writer works straight in this block, so bytes it does not reach stay zero.
            std::string block(static_cast<std::size_t>(mdlSize), '\0');
            MdlCbStr cb;
            cb.base = block.data();
            cb.size = mdlSize;
            FileStream fs(&cb, kLineLength);
            molecule->WriteMdl(fs);
            // The full block size is passed on, not the length used, so that zero length bytes
            // inside the data do not end the copy early.
            if (SetText(source, GetCbFormId(UD_MDLCT), block.data(), mdlSize))
                any = TRUE;
        } catch (const FsException&) {
        } catch (const std::exception&) {
        }
    }
    return any;
}

BOOL UDataTransEx::GetData(const platform::DataPackage* object, KesDbMolecule* molecule, Vertex3D* centre,
                           UDFORMAT format)
{
    CString text;
    if (!molecule || format != UD_MOLECULE || !GetText(object, GetCbFormId(format), text))
        return FALSE;
    return ReadForm(text,
                    [&](FileStream& fs) {
                        molecule->ReadMoldb(fs);
                        // Reached after the molecule has been read without a throw. The caller's
                        // centre is therefore changed only when the whole form was readable.
                        const Vertex3D c = ReadCentreAtEnd(fs);
                        if (centre)
                            *centre = c;
                    })
        ? TRUE
        : FALSE;
}

BOOL UDataTransEx::GetData(const platform::DataPackage* object, KesDbMolecule* molecule, Vertex3D* centre, int unite,
                           UDFORMAT format)
{
    if (!molecule || !object)
        return FALSE;
    if (format == UD_MOPAC || format == UD_MOPAC1 || format == UD_MOPAC2) {
        CString text;
        if (!GetText(object, GetCbFormId(format), text))
            return FALSE;
        // These forms hold no centre, so the caller gets a default Vertex3D. It is set before the
        // reading starts and stays set even if the reader then fails.
        if (centre)
            *centre = Vertex3D();
        // ReadMopac is told 0 for UD_MOPAC and 1 for the two numbered variants.
        const int withCharges = format == UD_MOPAC ? 0 : 1;
        return ReadForm(text, [&](FileStream& fs) { molecule->ReadMopac(fs, withCharges, unite); }) ? TRUE : FALSE;
    }
    if (format != UD_MDLCT)
        return FALSE;

    HGLOBAL block = GetHandle(object, GetCbFormId(format));
    if (!block)
        return FALSE;
    if (centre)
        *centre = Vertex3D();
    BOOL result = FALSE;
    // The reader goes by the length bytes and stops at the block's end:
    // another program's block is read within the size it reported.
    if (char* base = static_cast<char*>(GlobalLock(block))) {
        MdlCbStr cb;
        cb.base = base;
        // GlobalSize may exceed what the int field can hold, so the size is capped before the
        // cast.
        cb.size = static_cast<int>(std::min<std::size_t>(GlobalSize(block), INT_MAX));
        try {
            FileStream fs(&cb, kLineLength);
            molecule->ReadMdl(fs, unite);
            result = TRUE;
        } catch (const FsException&) {
        } catch (const std::exception&) {
        }
        // The handlers above end inside the locked part, so a failed read still comes through the
        // unlock here and the free below.
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return result;
}

BOOL UDataTransEx::SetData(platform::DataPackage* source, KesDbMolCrystal* crystal, Vertex3D centre)
{
    if (!source || !crystal)
        return FALSE;
    std::string text;
    // The crystal's own form decides the result: without it nothing is added and the answer is
    // FALSE. Everything put into the package after it is an extra whose failure is ignored.
    if (!WriteForm(
            crystal->GetKestrionBdlClipboardSize(),
            [&](FileStream& fs) {
                crystal->WriteBdl(fs, -2);
                WriteCentre(fs, centre);
            },
            text) ||
        !SetText(source, GetCbFormId(UD_MOLCRYSTAL), text.c_str(), static_cast<int>(text.size())))
        return FALSE;
    SetTime(source);
    SetText(source, CF_TEXT, text.c_str(), static_cast<int>(text.size()));

    // The first molecule, for the programs and dialogs that take molecules.
    if (crystal->GetMolCount() == 0)
        return TRUE;
    const DbMolecule* first = crystal->GetMolAt(0);
    if (first->GetBondCount() > 0) {
        // Without a usable cell matrix its shape cannot be made Cartesian;
        // the crystal's own form still stands.
        double h[3][3];
        if (!crystal->GetHmatrix(h))
            return TRUE;
        // The shape is changed on a copy, so the crystal's molecule stays as it is. The centre
        // passed on below is taken from the untouched original, since AtZero and the transform act
        // on the copy.
        KesDbMolecule copy = CopyAsKesMolecule(*first);
        copy.AtZero();
        copy.DbAtomVSet::Transform(h);
        SetData(source, &copy, first->GetCenterOfMass());
        return TRUE;
    }
    // The first molecule has no bonds, so a single atom is offered instead: the first atom of the
    // first molecule that has one. With atom counts 0, 0 and 3 it comes from the third.
    for (int i = 0; i < crystal->GetMolCount(); ++i) {
        const DbMolecule* molecule = crystal->GetMolAt(i);
        if (molecule->GetAtomCount() == 0)
            continue;
        KesDbAtomV atom;
        atom.SetAtom(*molecule->GetAtomAt(0));
        SetData(source, &atom);
        break;
    }
    return TRUE;
}

BOOL UDataTransEx::GetData(const platform::DataPackage* object, KesDbMolCrystal* crystal, Vertex3D* centre,
                           UDFORMAT format)
{
    CString text;
    if (!crystal || format != UD_MOLCRYSTAL || !GetText(object, GetCbFormId(format), text))
        return FALSE;
    return ReadForm(text,
                    [&](FileStream& fs) {
                        crystal->ReadBdl(fs);
                        // Unlike a molecule's text, the centre is taken from the very next line,
                        // so this relies on ReadBdl stopping right after the crystal's own lines.
                        const Vertex3D c = ReadCentre(fs);
                        if (centre)
                            *centre = c;
                    })
        ? TRUE
        : FALSE;
}

BOOL UDataTransEx::SetTime(platform::DataPackage* source)
{
    if (!source)
        return FALSE;
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    std::string text;
    if (!WriteForm(
            kTimeSize, [&](FileStream& fs) { fs.WriteLine("%lld", static_cast<long long>(now)); }, text) ||
        !SetText(source, GetCbFormId(UD_TIME), text.c_str(), static_cast<int>(text.size())))
        return FALSE;
    // Remembered once the stamp is in the package; a failed call leaves the earlier value.
    m_ttSetTime = now;
    return TRUE;
}

BOOL UDataTransEx::GetTime(const platform::DataPackage* object, std::int64_t& stamp)
{
    CString text;
    if (!GetText(object, GetCbFormId(UD_TIME), text))
        return FALSE;
    std::string line;
    if (!ReadForm(text, [&](FileStream& fs) { line = fs.ReadLine(); }))
        return FALSE;
    const char* p = line.c_str();
    // std::from_chars does not skip leading blanks itself.
    while (*p == ' ' || *p == '\t')
        ++p;
    long long value = 0;
    const auto [end, error] = std::from_chars(p, line.c_str() + line.size(), value);
    // A line without digits or with a number too large for long long is refused, and stamp stays
    // unchanged. Text after the number is ignored, so "1700 x" gives 1700.
    if (error != std::errc() || end == p)
        return FALSE;
    stamp = value;
    return TRUE;
}

// ------------------------------------------------------------------ clipboard forms

platform::DataPackage UDataTransEx::FromClipboard(UDFORMAT format)
{
    platform::DataPackage package;
    const UINT id = GetCbFormId(format);
    platform::ByteBuffer bytes;
    // Without an id or without data of that format the package stays empty, and the GetData that
    // follows reports FALSE.
    if (id != 0 && platform::Clipboard().GetData(id, bytes))
        package.SetData(id, std::move(bytes));
    return package;
}

BOOL UDataTransEx::ToClipboard(const platform::DataPackage& package)
{
    return platform::Clipboard().SetPackage(package);
}

BOOL UDataTransEx::CbSetData(KesDbAtomV* atom)
{
    platform::DataPackage package;
    // The clipboard is touched after the package has been built, so an object that cannot be
    // written leaves its present content alone. The other Cb setters follow the same order.
    return SetData(&package, atom) && ToClipboard(package) ? TRUE : FALSE;
}

BOOL UDataTransEx::CbSetData(KesDbMolecule* molecule, Vertex3D centre)
{
    platform::DataPackage package;
    return SetData(&package, molecule, centre) && ToClipboard(package) ? TRUE : FALSE;
}

BOOL UDataTransEx::CbSetData(KesDbMolCrystal* crystal)
{
    platform::DataPackage package;
    return SetData(&package, crystal, Vertex3D()) && ToClipboard(package) ? TRUE : FALSE;
}

BOOL UDataTransEx::CbSetTime()
{
    platform::DataPackage package;
    return SetTime(&package) && ToClipboard(package) ? TRUE : FALSE;
}

BOOL UDataTransEx::CbGetData(KesDbAtomV* atom, UDFORMAT format)
{
    const platform::DataPackage package = FromClipboard(format);
    return GetData(&package, atom, format);
}

BOOL UDataTransEx::CbGetData(KesDbMolecule* molecule, Vertex3D* centre, UDFORMAT format)
{
    const platform::DataPackage package = FromClipboard(format);
    return GetData(&package, molecule, centre, format);
}

BOOL UDataTransEx::CbGetData(KesDbMolecule* molecule, Vertex3D* centre, int unite, UDFORMAT format)
{
    const platform::DataPackage package = FromClipboard(format);
    return GetData(&package, molecule, centre, unite, format);
}

BOOL UDataTransEx::CbGetData(KesDbMolCrystal* crystal, UDFORMAT format)
{
    const platform::DataPackage package = FromClipboard(format);
    // Receives the centre from the form and is then dropped, because this overload has no
    // parameter for it.
    Vertex3D centre;
    return GetData(&package, crystal, &centre, format);
}

BOOL UDataTransEx::CbGetTime(std::int64_t& stamp)
{
    const platform::DataPackage package = FromClipboard(UD_TIME);
    return GetTime(&package, stamp);
}

} // namespace velt::db
