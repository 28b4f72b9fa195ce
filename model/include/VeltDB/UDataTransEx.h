#pragma once
// Atoms, molecules and molecular crystals on the clipboard and in drags.
// A data package stands for what a copy or a drag offers (the source) and
// for what a paste or a drop receives (the object); the Cb* forms go
// through the platform's clipboard service. Every text form is one block
// of text and a NUL; "MDLCT" is MDL's layout of length-prefixed lines.
// Nothing here throws: every result is TRUE or FALSE.
#include <cstdint>

#include "platform/Clipboard.h"
#include "platform/CString.h"
#include "platform/GlobalMemory.h"
#include "platform/Types.h"
#include "VeltBS/Vertex3D.h"

#pragma GCC visibility push(default)

namespace velt::db {

class KesDbAtomV;
class KesDbMolecule;
class KesDbMolCrystal;

// NUL-terminated text in a data package.
class UDataTrans {
public:
    virtual ~UDataTrans() = default;

    // Whether the clipboard holds the format.
    static BOOL IsCbFormAvailable(UINT format);

    // Offers the first length bytes of text and a NUL under format. A length
    // below 1 is the text's string length; an empty text puts nothing (FALSE).
    BOOL SetText(platform::DataPackage* source, UINT format, const char* text, int length);
    // The format's text up to its NUL, or to the end of the block when the
    // terminator is missing. FALSE, with text emptied, when the format is
    // not offered or its text is empty.
    BOOL GetText(const platform::DataPackage* object, UINT format, CString& text);
    // A copy of the format's block (the caller frees it with GlobalFree), or
    // null when it is not offered or cannot be allocated.
    HGLOBAL GetHandle(const platform::DataPackage* object, UINT format);
};

class UDataTransEx : public UDataTrans {
public:
    // The registered formats, in their fixed order.
    enum UDFORMAT {
        UD_ATOM = 0, // "3DKesAtmData": one atom line
        UD_MOLECULE = 1, // "3DKesMolData": .mol text and a centre line
        UD_MOLCRYSTAL = 2, // "3DKesMcrData": BDL text (mode -2) and a centre line
        UD_MOPAC = 3, // "3DMolData": MOPAC-style text, read without charges
        UD_MOPAC1 = 4, // "3DMolData1": MOPAC-style text, read with charges
        UD_MOPAC2 = 5, // "3DMolData2": the same
        UD_MDLCT = 6, // "MDLCT": MDL molfile as length-prefixed lines
        UD_TIME = 7, // "3DKesTime": the copy's time stamp
        UD_COUNT = 8
    };

    // Registers the eight names and keeps their ids; call once at start-up.
    static void Init();
    // The registered id; 0 before Init or for a value outside UDFORMAT.
    static UINT GetCbFormId(UDFORMAT format);
    static BOOL IsCbFormAvailable(UDFORMAT format);

    BOOL SetData(platform::DataPackage* source, KesDbAtomV* atom);
    // Only UD_ATOM.
    BOOL GetData(const platform::DataPackage* object, KesDbAtomV* atom, UDFORMAT format);

    // Puts UD_MOLECULE, UD_MOPAC and UD_MDLCT, each on its own; TRUE when
    // at least one was put.
    BOOL SetData(platform::DataPackage* source, KesDbMolecule* molecule, velt::base::Vertex3D centre);
    // Only UD_MOLECULE.
    BOOL GetData(const platform::DataPackage* object, KesDbMolecule* molecule, velt::base::Vertex3D* centre,
                 UDFORMAT format);
    // UD_MOPAC, UD_MOPAC1, UD_MOPAC2 and UD_MDLCT; the centre, when given,
    // becomes (0, 0, 0).
    BOOL GetData(const platform::DataPackage* object, KesDbMolecule* molecule, velt::base::Vertex3D* centre, int unite,
                 UDFORMAT format);

    // UD_MOLCRYSTAL, the time stamp, the same text as CF_TEXT, and the first
    // molecule's forms (or its first atom when it has no bonds). FALSE, with
    // nothing put, when the crystal's text cannot be put.
    BOOL SetData(platform::DataPackage* source, KesDbMolCrystal* crystal, velt::base::Vertex3D centre);
    // Only UD_MOLCRYSTAL.
    BOOL GetData(const platform::DataPackage* object, KesDbMolCrystal* crystal, velt::base::Vertex3D* centre,
                 UDFORMAT format);

    // Puts the current time (seconds since 1970 UTC) and remembers it.
    BOOL SetTime(platform::DataPackage* source);
    BOOL GetTime(const platform::DataPackage* object, std::int64_t& stamp);
    // The stamp this process last put; 0 until then.
    static std::int64_t GetSetTime() { return m_ttSetTime; }

    // The same through the clipboard: a copy replaces the clipboard's
    // contents only when it succeeded.
    BOOL CbSetData(KesDbAtomV* atom);
    BOOL CbSetData(KesDbMolecule* molecule, velt::base::Vertex3D centre);
    BOOL CbSetData(KesDbMolCrystal* crystal);
    BOOL CbSetTime();
    BOOL CbGetData(KesDbAtomV* atom, UDFORMAT format);
    BOOL CbGetData(KesDbMolecule* molecule, velt::base::Vertex3D* centre, UDFORMAT format);
    BOOL CbGetData(KesDbMolecule* molecule, velt::base::Vertex3D* centre, int unite, UDFORMAT format);
    // The centre is read and discarded.
    BOOL CbGetData(KesDbMolCrystal* crystal, UDFORMAT format);
    BOOL CbGetTime(std::int64_t& stamp);

    static const CString m_strFormName[UD_COUNT];
    static UINT m_unFormId[UD_COUNT];
    static std::int64_t m_ttSetTime;

private:
    // Offers the package back as the clipboard's: only the format asked for.
    static platform::DataPackage FromClipboard(UDFORMAT format);
    static BOOL ToClipboard(const platform::DataPackage& package);
};

} // namespace velt::db

#pragma GCC visibility pop
