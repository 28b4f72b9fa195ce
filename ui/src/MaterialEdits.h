/*
 * Carries a material's colours and shininess between velt::db::MaterialEnv and the text of dialog
 * edits, with a plain block of floats in between. Values::Of feeds Show, which fills the edits; on
 * saving, Exchange reads them back into a Values, and ToMaterial builds a material from it. The id
 * table, the float array and the rows of EditRows share one row and column order, so an edit's
 * place decides which component it holds.
 */
#pragma once
// The thirteen material edits that the material editor and the user
// material dialog share: ambient, diffuse and specular RGBA and shininess.
#include "VeltDB/MaterialEnv.h"
#include "platform/NumericLocale.h"
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

namespace material {

// Indexed like Values::c: kIds[1][2] is 3028, the blue of the diffuse colour. The ids have gaps,
// so they cannot be counted up from the first.
inline constexpr UINT kIds[3][4] = {{3017, 3019, 3020, 3021}, {3018, 3026, 3028, 3029}, {3030, 3032, 3034, 3035}};
inline constexpr UINT kShininessId = 3047;
inline constexpr UINT kListId = 8006;

// Ambient, diffuse and specular in rows, then the shininess.
struct Values {
    float c[3][4] = {};
    float shininess = 0;

    static Values Of(const velt::db::MaterialEnv& m)
    {
        Values v;
        const velt::base::Color4V* cs[3] = {&m.m_ambient, &m.m_diffuse, &m.m_specular};
        for (int i = 0; i < 3; ++i) {
            v.c[i][0] = cs[i]->r;
            v.c[i][1] = cs[i]->g;
            v.c[i][2] = cs[i]->b;
            v.c[i][3] = cs[i]->a;
        }
        v.shininess = m.m_shininess;
        return v;
    }
    // Starts from a fresh MaterialEnv, so just the three colours and the shininess survive a round
    // trip through Values.
    velt::db::MaterialEnv ToMaterial() const
    {
        velt::db::MaterialEnv m;
        velt::base::Color4V* cs[3] = {&m.m_ambient, &m.m_diffuse, &m.m_specular};
        for (int i = 0; i < 3; ++i)
            *cs[i] = velt::base::Color4V(c[i][0], c[i][1], c[i][2], c[i][3]);
        m.m_shininess = shininess;
        return m;
    }
};

// The text is rounded, so reading it back can change a value: a shininess of 0.126 shows as 0.13.
inline void Show(CWnd& w, const Values& v)
{
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            w.SetDlgItemText(kIds[i][k], platform::FormatC("%.6f", double(v.c[i][k])).c_str());
    w.SetDlgItemText(kShininessId, platform::FormatC("%.2f", double(v.shininess)).c_str());
}

// Acts on the saving pass alone; on the filling pass the edits keep the text and precision that
// Show gave them.
inline void Exchange(CDataExchange* dx, Values& v)
{
    if (!dx->m_bSaveAndValidate)
        return;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            DDX_Text(dx, kIds[i][k], v.c[i][k]);
    DDX_Text(dx, kShininessId, v.shininess);
}

inline std::vector<std::vector<platform::ui::DlgItem>> EditRows()
{
    using platform::ui::Ctl;
    // The empty first cell stands above the row names, which puts Red over the first column of
    // edits.
    std::vector<std::vector<platform::ui::DlgItem>> rows = {{{0, Ctl::Static, ""},
                                                             {0, Ctl::Static, "Red"},
                                                             {0, Ctl::Static, "Green"},
                                                             {0, Ctl::Static, "Blue"},
                                                             {0, Ctl::Static, "Alpha"}}};
    const char* names[3] = {"Ambient", "Diffuse", "Specular"};
    for (int i = 0; i < 3; ++i)
        rows.push_back({{0, Ctl::Static, names[i]},
                        {kIds[i][0], Ctl::Edit, "", 0, {}, 70},
                        {kIds[i][1], Ctl::Edit, "", 0, {}, 70},
                        {kIds[i][2], Ctl::Edit, "", 0, {}, 70},
                        {kIds[i][3], Ctl::Edit, "", 0, {}, 70}});
    rows.push_back({{0, Ctl::Static, "Shininess"}, {kShininessId, Ctl::Edit, "", 0, {}, 70}, {0, Ctl::Stretch}});
    return rows;
}

} // namespace material

} // namespace velt::wd

#pragma GCC visibility pop
