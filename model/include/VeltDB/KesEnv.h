#pragma once
// The settings every program of the suite shares: the folder table, the
// file-kind tails, the settings files (SysVelt.ini beside the programs,
// DefVelt.ini, the per-user Velt.ini), lights and display options.
// Process-wide: static members only.
#include "platform/CString.h"
#include "platform/File.h"

#pragma GCC visibility push(default)

namespace velt::db {

class KesEnv {
public:
    enum DIRTYPE {
        DIR_PROGRAM = 0,
        DIR_DATA = 1,
        DIR_MOL = 2,
        DIR_CRY = 3,
        DIR_MCR = 4,
        DIR_POTLIB = 5,
        DIR_ANALYSIS = 6,
        DIR_TEMPLATE = 7,
        DIR_BITMAP = 8,
        DIR_MATERIALS = 9,
        DIR_CONDTMPL = 10,
        DIR_POLYMER = 11,
        DIR_UNUSED_SYS = 12,
        DIR_PRV_DATA = 13,
        DIR_PRV_MOL = 14,
        DIR_PRV_CRY = 15,
        DIR_PRV_MCR = 16,
        DIR_PRV_POTLIB = 17,
        DIR_PRV_ANALYSIS = 18,
        DIR_PRV_TEMPLATE = 19,
        DIR_PRV_MATERIALS = 20,
        DIR_PRV_CONDTMPL = 21,
        DIR_PRV_POLYMER = 22,
        DIR_UNUSED_PRV = 23,
        DIR_COUNT = 24
    };
    enum TAILTYPE {
        TAIL_MOL = 0,
        TAIL_CRY = 1,
        TAIL_MCR = 2,
        TAIL_BDL = 3,
        TAIL_ZEP = 4,
        TAIL_POT = 5,
        TAIL_EXP = 6,
        TAIL_SIM = 7,
        TAIL_RST = 8,
        TAIL_ERR = 9,
        TAIL_LST = 10,
        TAIL_KES = 11,
        TAIL_SPL = 12,
        TAIL_STS = 13,
        TAIL_TPOT = 14,
        TAIL_TRUNC = 15,
        TAIL_WRN = 16,
        TAIL_FRC = 17,
        TAIL_TMP = 18,
        TAIL_IPAR = 19,
        TAIL_IDIF = 20,
        TAIL_DIF = 21,
        TAIL_PAR = 22,
        TAIL_RIN = 23,
        TAIL_BMP = 24,
        TAIL_INI = 25,
        TAIL_HFX = 26,
        TAIL_CSF = 27,
        TAIL_COUNT = 28
    };
    enum DIRSTATUS { DIR_OK = 0, DIR_MISSING = 1, DIR_NOT_SET = 2, DIR_NOT_FOLDER = 3, DIR_OLD_VALUE = 4 };

    struct LIGHTSRC {
        int status;
        int local;
        float position[3];
        float ambient[3];
        float diffuse[3];
        float specular[3];
    };

    KesEnv() = default;
    KesEnv(const KesEnv&) = default;
    KesEnv& operator=(const KesEnv&) = default;
    virtual ~KesEnv() = default;

    // --- settings files ---
    static int Read();
    static int ReadSystem();
    static int ReadPrivate();
    static int ReadDefaults();
    static int ReadPrivate(CString folder, CString path, CString& recordedPath, CFileStatus& recordedStatus);
    static int WritePrivate();
    static int IsModified();
    static CString GetSystemIniName() { return m_fileSysName; }
    static CString GetPrivateIniName() { return m_filePrvName; }
    // The access code of the hidden functions: "hidden-functions-code" of
    // SysVelt.ini, "614" unless the installation sets another.
    static CString GetHiddenFunctionsCode() { return m_hiddenCode; }

    // --- folders and file kinds ---
    static CString GetDir(int type);
    static CString GetInisDir(int type);
    static CString GetDefaultDirName(int type);
    static void SetDir(int type, const char* value);
    static CString GetTail(int kind);
    static CString GetExt(int kind);
    // A search pattern: folder + "/*" + tail.
    static CString GetFinder(const CString& folder, int kind);
    static CString GetFinder(int type, int kind) { return GetFinder(GetDir(type), kind); }
    static void GetSystemEnv(CString& folder);
    static void GetSystemEnv(CString& folder, CString& systemFile, CString& defaultsFile);
    static void GetPrivateEnv(CString& folder, DIRSTATUS& status);
    static void GetPrivateEnv(CString& folder, CString& privateFile);
    // 0 when the settings store cannot keep the folder.
    static int RegPrivateEnv(CString folder);
    static CString GetDefaultPrivateDir();
    // 0 after a box naming the folder and why it cannot be made (a folder
    // above it that is not writable, a file in its place); the registered
    // folder then stays as it was. A folder made that the settings store
    // cannot keep is said so and serves until the program ends.
    static int SetPrivateEnv(CString folder, int makeLinks);
    // Every program's first start: a user folder that is not set or not
    // there is made (in the default place, or where an older setting
    // points), so no program stops to ask for it.
    static void PreparePrivateEnv();
    static void GetVescaEnv(CString& folder, DIRSTATUS& status);
    static void SetVescaEnv(CString& folder);

    // --- lights and display ---
    static int GetSphereSlices() { return slices; }
    static void SetSphereSlices(int n) { slices = n; }
    static void GetLightMSpecular(float& r, float& g, float& b);
    static void SetLightMSpecular(float r, float g, float b);
    static void GetLightShininess(float& s) { s = light[5][0]; }
    static void SetLightShininess(float s) { light[5][0] = s; }
    static LIGHTSRC* GetLightSrc(int n);
    static void SetLightSrc(int n, LIGHTSRC* src);

    // Puts every static value back to its state at load (tests).
    static void ResetToDefaults();

    static const CString m_fileSysName;
    static const CString m_filePrvName;
    static const CString m_fileDefName;
    static CString m_fileSysPath;
    static CString m_hiddenCode;
    static CString m_fileDefPath;
    static CString m_filePrvPath;
    static CFileStatus m_filePrvStatus;
    static CString garbage[100];
    static int garbageCount;

    static CString dir[DIR_COUNT];
    static CString iniDir[DIR_COUNT];
    static const CString defDir[DIR_COUNT];
    static const CString paraDir[DIR_COUNT];
    static const CString tail[TAIL_COUNT];

    static int slices;
    static float light[6][3];
    static LIGHTSRC lightSrc[8];

private:
    static bool IsAbsoluteValue(const CString& value);
    static CString PrivateRoot();
};

} // namespace velt::db

#pragma GCC visibility pop
