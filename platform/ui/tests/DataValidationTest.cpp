#include "platform/ui/Application.h"
#include "platform/ui/DataValidation.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <clocale>

using namespace platform::ui;

namespace {

enum : UINT { kBoundsTpl = 90101, kInt = 100, kDouble = 101, kFloat = 102, kText = 103 };

const bool boundsRegistered = RegisterDialogTemplate(
    {kBoundsTpl,
     "Bounds",
     false,
     {{{kInt, Ctl::Edit}}, {{kDouble, Ctl::Edit}}, {{kFloat, Ctl::Edit}}, {{kText, Ctl::Edit}}}});

class BoundsDlg : public CDialog {
public:
    BoundsDlg() : CDialog(kBoundsTpl) { }
    int count = 4;
    double scale = 1;
    float part = 0;
    CString name = "ABCDEFGHIJKLMNOPQ";
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, kInt, count);
        DDV_MinMaxInt(dx, kInt, count, 4, 1024);
        DDX_Text(dx, kDouble, scale);
        DDV_MinMaxDouble(dx, kDouble, scale, 0.5, 2.5);
        DDX_Text(dx, kFloat, part);
        DDV_MinMaxFloat(dx, kFloat, part, 0.0f, 1.0f);
        DDX_Text(dx, kText, name);
        DDV_MaxChars(dx, kText, name, 16);
    }
};

} // namespace

TEST(DataValidationTest, BoundsAreInclusiveAndOneMessageNamesThem)
{
    EnsureApplication();
    testing_support::ScriptedMessageBoxes boxes;
    struct Case {
        UINT id;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {kInt, "3", "Enter a number between 4 and 1024."},
        {kInt, "1025", "Enter a number between 4 and 1024."},
        {kInt, "4", nullptr},
        {kInt, "1024", nullptr},
        {kDouble, "0.4999", "Enter a number between 0.5 and 2.5."},
        {kDouble, "2.5", nullptr},
        {kFloat, "1.5", "Enter a number between 0 and 1."},
        {kFloat, "1", nullptr},
        {kFloat, "0", nullptr},
    };
    // The message's numbers stay in the C locale under a comma locale.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // when the machine has it
    BoundsDlg dlg;
    dlg.Create();
    EXPECT_EQ(CString("ABCDEFGHIJKLMNOP"), dlg.GetDlgItemText(kText)) << "the edit takes 16 characters";
    for (const Case& c : cases) {
        boxes.Clear();
        dlg.UpdateData(FALSE);
        dlg.SetDlgItemText(c.id, c.text);
        BOOL ok = dlg.UpdateData(TRUE);
        EXPECT_EQ(c.message == nullptr, bool(ok)) << c.text;
        if (!c.message)
            continue;
        ASSERT_EQ(1u, boxes.Shown().size()) << c.text;
        EXPECT_EQ(CString(c.message), boxes.Shown()[0].text) << c.text;
        EXPECT_EQ(dlg.GetDlgItem(c.id)->GetWidget(), dlg.GetWidget()->focusWidget()) << c.text;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    dlg.DestroyWindow();
}
