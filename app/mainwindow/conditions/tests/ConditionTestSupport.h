#pragma once
// The fixture of the condition dialog tests: a temporary home, the main
// program's strings, the views library's resources, scripted message boxes
// and a driver for modal dialogs that dispatches on the dialog's class.
#include "VeltDocument/CZepDoc.h"
#include "VeltWD/VeltWD.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace velt::cond {

class ConditionDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        ASSERT_TRUE(velt::wd::VwdStartup());
        auto res = std::make_shared<platform::ResourceFile>();
        std::string error;
        ASSERT_TRUE(res->Load(std::string(VELT_SOURCE_LANG_DIR) + "/zep.lang", &error)) << error;
        platform::SetCurrentResources(res);
        platform::ui::SetModalDriver([this](CWnd& w) {
            auto it = drivers.find(std::type_index(typeid(w)));
            ASSERT_NE(it, drivers.end()) << "no driver for " << typeid(w).name();
            it->second(w);
        });
    }
    void TearDown() override
    {
        platform::ui::SetModalDriver(nullptr);
        velt::wd::VwdShutdown();
    }
    // What to do when a dialog of class D runs modally.
    template <class D>
    void OnModal(std::function<void(D&)> driver)
    {
        drivers[std::type_index(typeid(D))] = [driver](CWnd& w) { driver(static_cast<D&>(w)); };
    }
    static void Click(CWnd& w, UINT id)
    {
        auto* b = w.GetDlgItemAs<CButton>(id);
        ASSERT_NE(nullptr, b) << "button " << id;
        b->Click();
    }
    static void Type(CWnd& w, UINT id, const char* text)
    {
        ASSERT_NE(nullptr, w.GetDlgItem(id)) << "control " << id;
        w.SetDlgItemText(id, text);
    }

    // Selects the row of a list control that reads text, as a click does.
    static void ChooseRow(CWnd& w, UINT id, const char* text)
    {
        auto* l = w.GetDlgItemAs<CListCtrl>(id);
        ASSERT_NE(nullptr, l) << "list " << id;
        int row = -1;
        for (int i = 0; i < l->GetItemCount(); ++i)
            if (l->GetItemText(i, 0) == text)
                row = i;
        ASSERT_GE(row, 0) << text;
        for (int i = 0; i < l->GetItemCount(); ++i)
            l->SetItemState(i, i == row ? UINT(LVIS_SELECTED) : 0u, LVIS_SELECTED);
        w.OnCommand(id, NM_CLICK);
    }

    bool app = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    std::unordered_map<std::type_index, std::function<void(CWnd&)>> drivers;
};

} // namespace velt::cond
