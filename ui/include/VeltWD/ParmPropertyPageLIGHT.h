/*
 * Holds the light settings in arrays indexed first by light and then by component, next to control
 * id tables of the same shape. The highlight values apply to the page as a whole, not to one
 * light.
 */
#pragma once
// Light sources 0 to 3 and the material highlight.
#include "VeltWD/ParmPropertyPage.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CParmPropertyPageLIGHT : public CParmPropertyPage {
public:
    enum { IDD = 803 };
    static constexpr int kLights = 4;
    static constexpr UINT kOnIds[kLights] = {8110, 8111, 8112, 8113};
    // The spacing is uneven (8115, then 8134), so an id has to be looked up, not computed from the
    // light number.
    static constexpr UINT kLocalIds[kLights] = {8115, 8134, 8144, 8154};
    static constexpr UINT kAmbientIds[kLights][3] = {
        {8116, 8117, 8118}, {8125, 8126, 8127}, {8135, 8136, 8137}, {8145, 8146, 8147}};
    static constexpr UINT kDiffuseIds[kLights][3] = {
        {8119, 8120, 8121}, {8128, 8129, 8130}, {8138, 8139, 8140}, {8148, 8149, 8150}};
    static constexpr UINT kSpecularIds[kLights][3] = {
        {8122, 8123, 8124}, {8131, 8132, 8133}, {8141, 8142, 8143}, {8151, 8152, 8153}};
    // Light 0 lists 3043 before 3042, so index 1 means 3043. CParmPropertyPageDIR uses some of
    // these numbers too, on its own template.
    static constexpr UINT kPositionIds[kLights][3] = {
        {3041, 3043, 3042}, {3044, 3045, 3046}, {3048, 3049, 3050}, {3051, 3052, 3053}};
    static constexpr UINT kMSpecularIds[3] = {3036, 3038, 3040};
    static constexpr UINT IDC_SHININESS = 3047;

    CParmPropertyPageLIGHT() : CParmPropertyPage(IDD) { }

    // The base version is what calls GetValues, so an override that bypassed it would have to load
    // the page itself.
    BOOL OnInitDialog() override;
    void GetValues() override;
    void SetValues() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    int m_on[kLights] = {};
    int m_local[kLights] = {};
    float m_ambient[kLights][3] = {}, m_diffuse[kLights][3] = {}, m_specular[kLights][3] = {},
          m_position[kLights][3] = {};
    float m_mspecular[3] = {};
    float m_shininess = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop
