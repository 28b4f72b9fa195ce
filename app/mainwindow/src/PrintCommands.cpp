// The main view's own tools in the main program: the measuring, atom
// search, attribute legend and viewing windows, the image-cell dialog, the
// preferences, saving the selection as a molecule, and printing.
#include "ViewCommandHookups.h"

#include "CMainFrame.h"
#include "CZepView.h"
#include "CommandIds.h"
#include "platform/MessageBox.h"
#include "platform/ui/Printing.h"

#include <QPrinter>

namespace velt::mainwin {

namespace {

// The printer and page chosen last; they hold for the program's run.
struct ViewPrinting {
    QPrinter printer {QPrinter::HighResolution};
};

// Prints the view as drawn now; a page that cannot be printed says so.
void PrintView(CZepView& view, QPrinter& printer, bool ask)
{
    if (!view.OnPreparePrinting())
        return;
    if (ask && !platform::ui::RunPrintDialog(printer, view.GetWidget()))
        return;
    if (!view.OnPrint(printer))
        AfxMessageBox(IDS_PRINT_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

void RegisterViewCommands(MainContext& context)
{
    CZepView& view = context.view;
    CommandRegistry& c = context.commands;

    c.Add(ID_VIEW_VIEWING_DLG, [&view] { view.GetViewing()->Show(); });
    c.Add(ID_MEASURE, [&view] { view.Measure(); });
    c.Add(ID_EDIT_FIND, [&view] { view.Search(); });
    c.Add(ID_VIEW_ATTRIBUTES, [&view] { view.ViewAttributes(); });
    c.Add(ID_IMAGE_CELL, [&view] { view.ImageCell(); });
    c.Add(ID_PREFERENCE, [&view] { view.Preference(); });
    c.Add(ID_PREF_ATOM, [&view] { view.ViewPrefAtom(); });
    c.Add(ID_PREF_BOND, [&view] { view.ViewPrefBond(); });
    c.Add(ID_PREF_LIGHT, [&view] { view.ViewPrefLight(); });
    c.Add(ID_PREF_DIR, [&view] { view.ViewPrefDir(); });
    c.Add(ID_SAVE_MCR, [&view] { view.SaveMcrToFile(); });

    auto printing = std::make_shared<ViewPrinting>();
    context.frame.KeepPart(printing);
    QPrinter* printer = &printing->printer;
    c.Add(ID_FILE_PRINT, [&view, printer] { PrintView(view, *printer, true); });
    c.Add(ID_FILE_PRINT_DIRECT, [&view, printer] { PrintView(view, *printer, false); });
    c.Add(ID_FILE_PRINT_PREVIEW, [&view, printer] {
        if (view.OnPreparePrinting())
            platform::ui::RunPrintPreview(*printer, view.GetWidget(), [&view](QPrinter& p) { view.OnPrint(p); });
    });
    c.Add(ID_FILE_PRINT_SETUP, [&view, printer] { platform::ui::RunPrintSetupDialog(*printer, view.GetWidget()); });
}

} // namespace velt::mainwin
