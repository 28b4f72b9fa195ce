#pragma once
// The MD option sheet: the expert editor of the document's MD conditions,
// with a button that applies a condition template.
#include "platform/ui/PropertySheet.h"

#include <functional>
#include <memory>

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::cond {

class CMdOptionGenPg;
class CMdOptionOther2Pg;
class CMdOptionTransPg;
class CMdOptionFilePg;
class CMdOptionOtherPg;
class CMdOptionPage;

class CMdOptionDlg : public CPropertySheet {
public:
    enum : UINT { IDC_TEMPLATE = 1159, ID_HELP = 57670 };
    static constexpr UINT kCaption = 6000;
    static constexpr UINT kTemplateCaption = 6130;

    CMdOptionDlg(velt::doc::CZepDoc* doc, UINT captionId = kCaption, CWnd* parent = nullptr, UINT firstPage = 0);
    ~CMdOptionDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnTemplate();
    void OnHelp();
    // The view re-initialises and redraws after the external fields changed.
    void SetViewRefresh(std::function<void()> refresh);

    CMdOptionGenPg& GetGeneralPage() const { return *m_gen; }
    CMdOptionOther2Pg& GetFieldPage() const { return *m_fields; }
    CMdOptionTransPg& GetTransPage() const { return *m_trans; }
    CMdOptionFilePg& GetFilePage() const { return *m_file; }
    CMdOptionOtherPg& GetOtherPage() const { return *m_other; }

private:
    void LoadPages();
    velt::doc::CZepDoc* m_doc;
    std::unique_ptr<CMdOptionGenPg> m_gen;
    std::unique_ptr<CMdOptionFilePg> m_file;
    std::unique_ptr<CMdOptionOtherPg> m_other;
    std::unique_ptr<CMdOptionOther2Pg> m_fields;
    std::unique_ptr<CMdOptionTransPg> m_trans;
};

} // namespace velt::cond

#pragma GCC visibility pop
