#pragma once
// The cell template wizard: one component page for each molecule kind of a
// system template (at most nine), where the kind is kept or replaced by an
// element or a molecule, then the repeat counts; Execute makes the result
// the document's system. A template that cannot be read or holds no kind
// offers no page: IsUsable is false and the caller says so (ReportUnusable).
#include "VeltBuilding/CellTemplate.h"
#include "VeltBuildingDialogs/CNaviCellComponentPg.h"
#include "VeltBuildingDialogs/CNaviCellLayerMultPg.h"
#include "VeltWD/SuperWizDlg.h"

#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::builddlg {

class CNaviCellTemplateDlg : public velt::wd::CSuperWizDlg {
public:
    enum : UINT { IDS_TEMPLATE_UNUSABLE = 330 };

    CNaviCellTemplateDlg(velt::doc::CZepDoc* doc, const CString& title, const CString& path, CWnd* parent = nullptr);
    ~CNaviCellTemplateDlg() override;

    bool IsUsable() const { return m_kindCount > 0; }
    // The message that the template cannot be used, naming its file.
    void ReportUnusable() const;
    // Shows the wizard when the template is usable, else the message;
    // IDCANCEL without pages.
    int Run();

    BOOL OnInitDialog() override;
    int SetActive(int step) override;
    int Execute() override;

    int GetKindCount() const { return m_kindCount; }
    CNaviCellComponentPg* GetComponentPage(int kind) const { return m_compPages[static_cast<size_t>(kind)].get(); }
    CNaviCellLayerMultPg* GetMultPage() const { return m_multPage.get(); }
    const velt::db::KesDbMolCrystal& GetResult() const { return m_result; }

private:
    std::vector<velt::building::TemplateKindChoice> Choices() const;
    // Builds the result from the pages' choices; false when the file is gone.
    bool BuildResult();
    void ShowKind(int kind);

    velt::doc::CZepDoc* m_doc;
    int m_kindCount = 0;
    std::vector<std::unique_ptr<CNaviCellComponentPg>> m_compPages;
    std::unique_ptr<CNaviCellLayerMultPg> m_multPage;
    velt::building::CellTemplate m_template;
    velt::db::KesDbMolCrystal m_shown; // the template the previews show
    velt::db::KesDbMolCrystal m_result;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
