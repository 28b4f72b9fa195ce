#pragma once
// The first start's page: where the per-user folder tree goes, with the
// names of its sub-folders.
#include "VeltWD/SuperPropDlg.h"
#include "platform/CString.h"

#include <array>

namespace velt::mainwin {

class CCreateEnvPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 222, IDC_FOLDER = 1176, IDC_BROWSE = 1140 };
    enum : UINT { IDS_FRAME_TITLE = 6300, IDS_PAGE_TITLE = 6301, IDS_PAGE_LABEL = 6302, IDS_BROWSE_TITLE = 5401 };
    static constexpr int kNames = 9;
    // The name fields and the folder kinds whose default names they show.
    static constexpr std::array<UINT, kNames> kNameControls = {1177, 1178, 1181, 1182, 1183, 1179, 1180, 1184, 1185};
    static constexpr std::array<int, kNames> kNameKinds = {13, 14, 16, 17, 18, 22, 19, 21, 20};

    explicit CCreateEnvPg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    // Saving: an empty folder refuses without a message, a folder that is
    // not an absolute path shows message 500 and refuses.
    int UpdateDataEx(int save) override;

    CString m_strFolder;
    std::array<CString, kNames> m_strNames;
};

// The folder the first-run page proposes: the registered one when only
// the folder is missing, else the default (its alternative-title sibling
// under the other product title).
CString ProposedPrivateFolder(int status, const CString& registered, BOOL altTitle);

// Asks for the private folder when it is missing and makes the tree there;
// false when the user cancelled.
bool AskForPrivateEnvironment(BOOL altTitle);

} // namespace velt::mainwin
