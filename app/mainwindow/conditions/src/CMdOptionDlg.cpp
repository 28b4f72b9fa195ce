/*
 * Holds the option pages for one document in a property sheet. LoadPages copies the document into
 * the pages' members at each showing, and the pages write their own values back when applied.
 * Template values take another path: they go straight into the document, and the pages are then
 * loaded again from it.
 */
#include "VeltConditions/CMdOptionDlg.h"
#include "VeltConditions/CCondTemplateDlg.h"
#include "VeltConditions/CMdOptionFilePg.h"
#include "VeltConditions/CMdOptionGenPg.h"
#include "VeltConditions/CMdOptionOther2Pg.h"
#include "VeltConditions/CMdOptionOtherPg.h"
#include "VeltConditions/CMdOptionTransPg.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/Resources.h"

using namespace velt::db;
using namespace velt::doc;

namespace velt::cond {

CMdOptionDlg::CMdOptionDlg(CZepDoc* doc, UINT captionId, CWnd* parent, UINT firstPage)
    : CPropertySheet(platform::LoadResourceString(captionId), parent, firstPage), m_doc(doc),
      m_gen(std::make_unique<CMdOptionGenPg>(doc)), m_file(std::make_unique<CMdOptionFilePg>(doc)),
      m_other(std::make_unique<CMdOptionOtherPg>(doc)), m_fields(std::make_unique<CMdOptionOther2Pg>(doc)),
      m_trans(std::make_unique<CMdOptionTransPg>(doc))
{
    // The order of these calls sets the page numbers that firstPage counts from 0: general 0,
    // fields 1, trans 2, file 3, other 4. It differs from the order in which the pages are
    // constructed.
    AddPage(m_gen.get());
    AddPage(m_fields.get());
    AddPage(m_trans.get());
    AddPage(m_file.get());
    AddPage(m_other.get());
}

// Defined here, where the page classes are complete, as unique_ptr needs in order to delete them.
CMdOptionDlg::~CMdOptionDlg() = default;

void CMdOptionDlg::SetViewRefresh(std::function<void()> refresh)
{
    m_fields->m_viewRefresh = std::move(refresh);
}

void CMdOptionDlg::LoadPages()
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CMdOptionPage*>(GetPage(i))) {
            // The flag is cleared after the load, so that values just taken from the document do
            // not count as the user's changes.
            page->LoadFromDocument();
            page->m_bModified = FALSE;
        }
}

BOOL CMdOptionDlg::OnInitDialog()
{
    // Every showing starts from the document: values typed into a cancelled
    // showing do not survive.
    LoadPages();
    CPropertySheet::OnInitDialog();
    CString caption = platform::LoadResourceString(kTemplateCaption) + "...";
    AddSheetButton(IDC_TEMPLATE, caption, true);
    AddSheetButton(ID_HELP, "&Help", false);
    return TRUE;
}

// The ticked values reach the document as soon as the template dialog closes with OK, without
// waiting for the sheet's own OK.
void CMdOptionDlg::OnTemplate()
{
    CCondTemplateDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    // Every ticked item goes through SetItem, which marks the document
    // modified.
    for (int id : CCondTemplateDlg::ItemIds())
        if (dlg.IsTicked(id))
            if (const DbItem* item = dlg.FindItem(id))
                m_doc->SetItem(*item);
    // The pages hold copies of the document's values, so without a new load a later apply would
    // write the old copies over the template's.
    LoadPages();
    // Pages shown before must not read their old texts back on leaving.
    for (int i = 0; i < GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CMdOptionPage*>(GetPage(i)); page && page->GetWidget())
            page->ShowFields();
}

void CMdOptionDlg::OnHelp()
{
    if (auto* page = dynamic_cast<CMdOptionPage*>(GetActivePage()))
        page->OnHelp();
}

BOOL CMdOptionDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_TEMPLATE && code == BN_CLICKED) {
        OnTemplate();
        return TRUE;
    }
    if (id == ID_HELP && code == BN_CLICKED) {
        OnHelp();
        return TRUE;
    }
    return CPropertySheet::OnCommand(id, code);
}

} // namespace velt::cond
