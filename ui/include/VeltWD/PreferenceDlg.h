#pragma once
// The per-user view colours, display style and material switch, kept in the
// registry's "Common Environment" section, and the dialog that changes the
// four colours. Colours are Windows RGB values (0x00BBGGRR) everywhere here.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CPreferenceDlg : public CDialog {
public:
    enum { IDD = 612 };
    enum : UINT { IDC_DEFAULT = 3 };
    // The colour buttons, and the statics beside which the samples begin.
    static constexpr UINT kButtonIds[4] = {8091, 8092, 8093, 8094};
    static constexpr UINT kStaticIds[4] = {8095, 8096, 8097, 8098};

    explicit CPreferenceDlg(CWnd* parent = nullptr);

    void WriteBackgroundColor(DWORD rgb) { WriteColor("BackgroundColor", rgb); }
    void WriteForegroundColor(DWORD rgb) { WriteColor("ForegroundColor", rgb); }
    void WriteStyle(int style) { WriteInt("Style", style); }
    void WriteMaterial(int on) { WriteInt("Material", on ? 1 : 0); }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    BOOL OnCommand(UINT id, UINT code) override;

    static const DWORD m_colDefBg;
    static const DWORD m_colDefFg;
    static const DWORD m_colDefMd;
    static const DWORD m_colDefHl;
    static const int m_nDefStyle;
    static const int m_nDefMaterial;

    DWORD m_colBg, m_colFg, m_colMd, m_colHl;
    int m_nStyle, m_nMaterial;
    // The colours being edited while the dialog is open.
    DWORD m_colWorkBg = 0, m_colWorkFg = 0, m_colWorkMd = 0, m_colWorkHl = 0;

protected:
    void WriteDword(const char* name, DWORD value);
    void WriteColor(const char* name, DWORD value) { WriteDword(name, value); }
    void WriteInt(const char* name, int value) { WriteDword(name, static_cast<DWORD>(value)); }

private:
    DWORD* Working(int i);
};

} // namespace velt::wd

#pragma GCC visibility pop
