#pragma once
// The MD option sheet: the expert editor of the document's MD conditions,
// with a button that applies a condition template.
#include "platform/ui/PropertySheet.h"

#include <functional>
#include <memory>

namespace velt::doc {
class CZepDoc;
}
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

    CMdOptionGenPg& GetGeneralPage() const { return *gen_; }
    CMdOptionOther2Pg& GetFieldPage() const { return *fields_; }
    CMdOptionTransPg& GetTransPage() const { return *trans_; }
    CMdOptionFilePg& GetFilePage() const { return *file_; }
    CMdOptionOtherPg& GetOtherPage() const { return *other_; }

private:
    void LoadPages();
    velt::doc::CZepDoc* doc_;
    std::unique_ptr<CMdOptionGenPg> gen_;
    std::unique_ptr<CMdOptionFilePg> file_;
    std::unique_ptr<CMdOptionOtherPg> other_;
    std::unique_ptr<CMdOptionOther2Pg> fields_;
    std::unique_ptr<CMdOptionTransPg> trans_;
};
