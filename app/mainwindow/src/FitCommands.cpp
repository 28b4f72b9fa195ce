// The potential parameter fitting tool (command 33024) over the view's
// document. The fit itself and the physical-properties result come from
// the services installed in FitToolServices.
#include "CZepView.h"
#include "CommandHandlers.h"
#include "FitCommands.h"

#include "VeltForcefieldDialogs/COptPara.h"

namespace velt::mainwin {

FitToolServices& GetFitToolServices()
{
    static FitToolServices services;
    return services;
}

velt::ffdlg::OptToolContext FitToolContext(CZepView& view)
{
    const FitToolServices& services = GetFitToolServices();
    velt::ffdlg::OptToolContext c;
    c.document = [&view] { return view.GetDocument(); };
    if (services.properties)
        c.properties = [&view, source = services.properties] { return source(view); };
    if (services.makeRunner)
        c.runner = services.makeRunner(view);
    return c;
}

void OnOptPara(MainParts& p, UINT)
{
    velt::ffdlg::COptPara tool(FitToolContext(p.view), &p.view);
    tool.DoModal();
}

} // namespace velt::mainwin
