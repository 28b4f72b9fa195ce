// The potential parameter fitting tool (command 33024) over the view's
// document. The fit itself and the physical-properties result come from
// the services installed in FitToolServices.
#include "FitCommands.h"
#include "CZepView.h"
#include "CommandHandlers.h"

#include "VeltForcefield/FitMerit.h"
#include "VeltForcefield/FitRun.h"
#include "VeltForcefieldDialogs/CPhysicalProperties.h"
#include "VeltMdRun/FitRunService.h"

#include <algorithm>
#include <sstream>

namespace velt::mainwin {

namespace {

velt::ff::FitCellList CellsOf(const velt::ff::OptCellTable& table)
{
    velt::ff::FitCellList list;
    for (const auto& row : table.rows) {
        std::vector<CString>& cells = list.rows.emplace_back();
        for (const std::string& text : row)
            cells.emplace_back(text.c_str());
    }
    return list;
}

// The page's table with the fit's current cell texts.
velt::ff::OptCellTable TableOf(const velt::ff::OptCellTable& shown, const velt::ff::FitCellList& cells)
{
    velt::ff::OptCellTable table = shown;
    table.rows.clear();
    for (const auto& row : cells.rows) {
        std::vector<std::string>& texts = table.rows.emplace_back();
        for (const CString& cell : row)
            texts.push_back(cell.str());
    }
    return table;
}

velt::ff::FitPropertyPage PropertyPageOf(const velt::ff::OptTargets& t)
{
    using T = velt::ff::OptTargets;
    velt::ff::FitPropertyPage p;
    p.density = t.useDensity != 0;
    p.densityTarget = t.density;
    p.densityPercent = t.accuracy[T::kAccDensity];
    p.compressibility = t.useCompress != 0;
    p.compressibilityTarget = t.compress;
    p.compressibilityPercent = t.accuracy[T::kAccCompress];
    p.dielectric = t.useDielectric != 0;
    p.dielectricTarget = t.dielectric;
    p.dielectricPercent = t.accuracy[T::kAccDielectric];
    p.diffusion = t.useDiffusion != 0;
    p.diffusionTarget = t.diffusion;
    p.diffusionPercent = t.accuracy[T::kAccDiffusion];
    if (t.diffusionType >= 0)
        p.diffusionType = t.diffusionTypeName.c_str();
    p.viscosity = t.useViscosity != 0;
    p.viscosityTarget = t.viscosity;
    p.viscosityPercent = t.accuracy[T::kAccViscosity];
    p.cell = t.useCell != 0;
    for (int i = 0; i < 3; ++i) {
        p.lengths[i] = t.cell[i];
        p.angles[i] = t.cell[3 + i];
    }
    p.lengthPercent = t.accuracy[T::kAccCellLength];
    p.anglePercent = t.accuracy[T::kAccCellAngle];
    return p;
}

FitToolServices DefaultServices()
{
    FitToolServices s;
    s.makeRunner = [](MainParts& p) -> std::shared_ptr<velt::ffdlg::OptFitRunner> {
        if (!p.road)
            return nullptr;
        return std::make_shared<FitToolRunner>(std::make_shared<FitRunService>(*p.road));
    };
    s.properties = [](CZepView& view) { return PropertiesResultOf(view.GetPhysicalProperties()); };
    return s;
}

} // namespace

int FitToolRunner::Run(velt::doc::CZepDoc& doc, const velt::ff::FitPagesData& data,
                       velt::ffdlg::OptFitProgress& progress)
{
    using velt::ff::FitLogBlock;
    velt::ff::FitSetup setup;
    setup.doc = &doc;
    setup.parameters = CellsOf(data.parameters);
    setup.lastColumn = data.lastColumn;
    setup.stepPercent = data.stepPercent;
    setup.chargeBox = data.chargesIncluded;
    if (data.chargesIncluded)
        setup.charges = CellsOf(data.charges);
    setup.properties = PropertyPageOf(data.targets);

    // The tool has read its pages and emptied its list before the run.
    velt::ff::FitHooks& hooks = setup.hooks;
    CString stage, folder;
    float merit = 0.0f;
    hooks.addListLine = [&progress](const CString& line) { progress.AddListLine(line.GetString()); };
    hooks.progress = [&](const CString& s, const CString& counter, float m) {
        stage = s + counter;
        merit = m;
        progress.ShowProgress(stage.GetString(), merit, folder.GetString());
    };
    hooks.pointFolder = [&](const CString& f) {
        folder = f;
        progress.ShowProgress(stage.GetString(), merit, folder.GetString());
    };
    hooks.showControlPage = [&progress] { progress.SelectControlPage(); };
    hooks.cellsChanged = [&] {
        for (int row = 0; row < setup.parameters.RowCount(); ++row)
            for (int column = 2; column <= setup.lastColumn; column += 2)
                progress.SetParameterText(row, column, setup.parameters.Cell(row, column).GetString());
        for (int row = 0; row < setup.charges.RowCount(); ++row)
            progress.SetChargeText(row, setup.charges.Cell(row, velt::ff::kChargeValueColumn).GetString());
    };
    hooks.writeLogBlock = [&](FitLogBlock block, std::string& text) {
        std::ostringstream out;
        if (block == FitLogBlock::parameters)
            velt::ff::WriteParamLogBlock(out, TableOf(data.parameters, setup.parameters));
        else if (block == FitLogBlock::charges)
            velt::ff::WriteChargeLogBlock(out, TableOf(data.charges, setup.charges));
        else
            velt::ff::WriteTargetLogBlock(out, data.targets);
        text += out.str();
    };

    FitInputScope scope(progress.CancelButton(), hooks);
    // The tool keeps the cancel request: its Cancel button sets it.
    hooks.cancelRequested = [&progress] { return progress.CancelRequested(); };
    velt::ff::TrajectoryMerit trajectoryMerit;
    velt::ff::FitRun run(setup, *m_runs, trajectoryMerit);
    return run.Run() ? 0 : run.LastCode();
}

velt::ff::OptPropertiesResult PropertiesResultOf(const velt::ffdlg::CPhysicalProperties& dialog)
{
    velt::ff::OptPropertiesResult r;
    r.computed = dialog.m_bComputed == 1;
    r.simPath = dialog.m_strSimPath.str();
    for (int i = 0; i < 6; ++i)
        r.cell[i] = dialog.m_dCell[i];
    r.density = dialog.m_dDensity;
    r.compressibility = dialog.m_dCompressibility;
    r.dielectric = dialog.m_dDielectric;
    r.viscosity = dialog.m_dViscosity;
    const size_t kinds = std::min(dialog.m_pKindCoefficients.size(), static_cast<size_t>(std::max(0, dialog.m_nKinds)));
    r.kindCoefficients.assign(dialog.m_pKindCoefficients.begin(), dialog.m_pKindCoefficients.begin() + kinds);
    return r;
}

FitToolServices& GetFitToolServices()
{
    static FitToolServices services = DefaultServices();
    return services;
}

velt::ffdlg::OptToolContext FitToolContext(MainParts& parts)
{
    const FitToolServices& services = GetFitToolServices();
    CZepView& view = parts.view;
    velt::ffdlg::OptToolContext c;
    c.document = [&view] { return view.GetDocument(); };
    if (services.properties)
        c.properties = [&view, source = services.properties] { return source(view); };
    if (services.makeRunner)
        c.runner = services.makeRunner(parts);
    return c;
}

void OnOptPara(MainParts& p, UINT)
{
    velt::ffdlg::COptPara tool(FitToolContext(p), &p.view);
    tool.DoModal();
}

} // namespace velt::mainwin
