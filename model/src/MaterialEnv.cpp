/*
 * Holds one material's ambient, diffuse and specular colours and its shininess, and moves them to
 * and from small .ini text files in the user's materials folder. ReadMaterial and WriteMaterial
 * both go through GetPath, which builds on GetFolder and hands back an empty path for a name it
 * refuses. The two must agree on the format, four lines in a fixed order with no keys, and both
 * report success as 1 and failure as 0.
 */
#include "VeltDB/MaterialEnv.h"
#include "VeltBS/FileStream.h"
#include "VeltDB/KesEnv.h"
#include "platform/File.h"
#include "platform/Paths.h"

#include <cstdio>
#include <cctype>
#include <cstring>
#include <filesystem>

using namespace velt::base;

namespace velt::db {

namespace fs = std::filesystem;

namespace {

std::string Lowercase(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

MaterialEnv::MaterialEnv()
    : m_name("Material0"), m_ambient(0.23125f, 0.23125f, 0.23125f, 1.0f), m_diffuse(0.2775f, 0.2775f, 0.2775f, 1.0f),
      m_specular(0.773911f, 0.773911f, 0.773911f, 1.0f), m_shininess(10.0f)
{
}

// Copies the look but not m_name, which keeps its own value; operator== ignores the name in the
// same way.
MaterialEnv& MaterialEnv::operator=(const MaterialEnv& other)
{
    m_ambient = other.m_ambient;
    m_diffuse = other.m_diffuse;
    m_specular = other.m_specular;
    m_shininess = other.m_shininess;
    return *this;
}

int MaterialEnv::operator==(const MaterialEnv& other) const
{
    return (m_ambient == other.m_ambient) && (m_diffuse == other.m_diffuse) && (m_specular == other.m_specular) &&
        m_shininess == other.m_shininess;
}

CString MaterialEnv::GetFolder()
{
    CString folder, file;
    KesEnv::GetPrivateEnv(folder, file);
    // folder ends in '/' when set; the materials folder sits directly in it.
    // With none registered yet, the folder a new user is offered holds it,
    // never the folder the program happened to be started in.
    if (folder.IsEmpty())
        folder = KesEnv::GetDefaultPrivateDir() + "/";
    return folder + KesEnv::GetDefaultDirName(KesEnv::DIR_PRV_MATERIALS);
}

CString MaterialEnv::GetFinder()
{
    return GetFolder() + "/*.ini";
}

// A name that is null or empty, starts with a dot, or contains a separator or ".." gives an empty
// path, which the callers treat as failure. The ".." test also turns down a name such as "a..b".
CString MaterialEnv::GetPath(const char* name)
{
    std::string n = name ? name : "";
    if (n.empty() || n[0] == '.' || n.find('/') != std::string::npos || n.find('\\') != std::string::npos ||
        n.find("..") != std::string::npos)
        return CString();
    const fs::path folder = fs::path(GetFolder().str()).lexically_normal();
    const fs::path file = (folder / (n + ".ini")).lexically_normal();
    // The file must lie directly in the materials folder.
    if (file.parent_path() != folder)
        return CString();
    return CString(file.string());
}

int MaterialEnv::ReadMaterial(const char* name)
{
    // Set before the path is checked, so the name changes even when 0 is returned.
    m_name = name;
    CString path = GetPath(name);
    if (path.IsEmpty())
        return 0;
    FILE* f = platform::OpenStreamForReading(path.str(), nullptr, platform::kSettingsFileLimit);
    if (!f) {
        // Files copied from elsewhere may carry the tail in capitals.
        std::error_code ec;
        const std::string want = Lowercase(fs::path(path.str()).filename().string());
        // Runs only after the exact name failed to open. The error_code overloads keep a missing
        // folder from throwing; the loop then finds nothing.
        for (fs::directory_iterator it(GetFolder().str(), ec), end; !ec && it != end; it.increment(ec))
            if (Lowercase(it->path().filename().string()) == want) {
                f = platform::OpenStreamForReading(it->path().string(), nullptr, platform::kSettingsFileLimit);
                break;
            }
        if (!f)
            return 0;
    }
    try {
        FileStream in(f, 512);
        Color4V* colours[3] = {&m_ambient, &m_diffuse, &m_specular};
        for (Color4V* c : colours) {
            in.ReadLine();
            in >> c->r >> c->g >> c->b >> c->a;
        }
        in.ReadLine();
        in >> m_shininess;
    } catch (const FsException&) {
        // Values read so far stay; the file was there.
    }
    std::fclose(f);
    return 1;
}

int MaterialEnv::WriteMaterial(const char* name)
{
    m_name = name;
    CString path = GetPath(name);
    if (path.IsEmpty())
        return 0;
    std::error_code ec;
    fs::create_directories(GetFolder().str(), ec);
    std::string text;
    // Written in the order ReadMaterial expects. Colours keep six decimals but shininess two, so a
    // shininess of 12.3456 is stored as 12.35.
    for (const Color4V* c : {&m_ambient, &m_diffuse, &m_specular})
        text += FormatString("%10.6f %10.6f %10.6f %10.6f\n", c->r, c->g, c->b, c->a).str();
    text += FormatString("%6.2f\n", m_shininess).str();
    return platform::WriteFileAtomically(path.str(), text) ? 1 : 0;
}

} // namespace velt::db
