// Runwatch over the scripted engine. Its script can also tick the dialog's
// 3D box as a user does: "box3d on" or "box3d off".
#include "FakeEngine.h"
#include "MdDataObjImpl.h"
#include "RunwatchTexts.h"
#include "platform/ui/Text.h"

#include <QApplication>
#include <QCheckBox>
#include <QWidget>

namespace {

// Clicks the 3D box on the user-interface thread when it is not as wanted.
bool SetBox3d(const std::string& command, const std::string& arg)
{
    if (command != "box3d")
        return false;
    const bool on = arg == "on";
    QMetaObject::invokeMethod(
        qApp,
        [on] {
            const QString text = platform::ui::ToQString(velt::runwatch::Texts().display3d);
            for (QWidget* top : QApplication::topLevelWidgets())
                for (QCheckBox* box : top->findChildren<QCheckBox*>())
                    if (box->text() == text && box->isChecked() != on)
                        box->click();
        },
        Qt::BlockingQueuedConnection);
    return true;
}

int ScriptedMain(const char* name, int length)
{
    return fake_engine::RunScript(name, length, &SetBox3d);
}

} // namespace

int main(int argc, char** argv)
{
    return velt::runwatch::RunwatchMain(argc, argv, &ScriptedMain);
}
