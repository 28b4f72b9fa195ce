// Printing the main view: the printer and page chosen last hold for the
// program's run.
#include "CMainFrame.h"
#include "CZepView.h"
#include "CommandHandlers.h"
#include "CommandIds.h"
#include "platform/MessageBox.h"
#include "platform/ui/Printing.h"

#include <QPrinter>

#include <memory>

namespace velt::mainwin {

namespace {

struct ViewPrinting {
    QPrinter printer {QPrinter::HighResolution};
};

} // namespace

void SetUpPrintCommands(MainParts& p)
{
    auto printing = std::make_shared<ViewPrinting>();
    p.frame.KeepPart(printing);
    p.printer = &printing->printer;
}

// Prints the view as drawn now (asking for the printer first, unless sent
// straight); a page that cannot be printed says so.
void OnFilePrint(MainParts& p, UINT id)
{
    CZepView& view = p.view;
    if (!view.OnPreparePrinting())
        return;
    if (id != ID_FILE_PRINT_DIRECT && !platform::ui::RunPrintDialog(*p.printer, view.GetWidget()))
        return;
    if (!view.OnPrint(*p.printer))
        AfxMessageBox(IDS_PRINT_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

void OnFilePrintPreview(MainParts& p, UINT)
{
    CZepView& view = p.view;
    if (view.OnPreparePrinting())
        platform::ui::RunPrintPreview(*p.printer, view.GetWidget(), [&view](QPrinter& printer) { view.OnPrint(printer); });
}

void OnFilePrintSetup(MainParts& p, UINT)
{
    platform::ui::RunPrintSetupDialog(*p.printer, p.view.GetWidget());
}

} // namespace velt::mainwin
