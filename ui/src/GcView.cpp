#include "VeltWD/GcView.h"

#include "VeltBS/Color4V.h"
#include "VeltGC/GcComp.h"
#include "VeltGC/Renderer.h"

#include <functional>
#include <map>

using namespace velt::base;
using namespace velt::gc;

namespace velt::wd {

CGcView::CGcView() : CKesView(DOUBLE_BUFFER)
{
}

void CGcView::Draw()
{
    if (GcComp* comp = GetDisplayed()) {
        int counter = 1;
        comp->NumberSubComp(counter);
        comp->DescendAll();
    }
    CKesView::Draw();
}

BOOL CGcView::OnCommand(UINT id, UINT code)
{
    static const std::map<UINT, std::function<void(CGcView&)>> commands = {
        {ID_NUMBER, [](CGcView& v) { v.NumberOnOff(); }},
        {ID_SYMBOL, [](CGcView& v) { v.SymbolStyle(); }},
        {ID_VIEWING_DLG, [](CGcView& v) { v.GetViewing()->Show(); }},
        {ID_SKELETON, [](CGcView& v) { v.SkeletonStyle(); }},
        {ID_WIREFRAME, [](CGcView& v) { v.WireframeStyle(); }},
        {ID_SOLID, [](CGcView& v) { v.SolidStyle(); }},
        {ID_SPACEFILL, [](CGcView& v) { v.SpacefillStyle(); }},
        {ID_DEPTHCUE, [](CGcView& v) { v.DepthCueOnOff(); }},
        {ID_BACK_BLACK, [](CGcView& v) { v.BackBlack(); }},
        {ID_BACK_WHITE, [](CGcView& v) { v.BackWhite(); }},
        {ID_NAME, [](CGcView& v) { v.NameOnOff(); }},
        {ID_SCALE, [](CGcView& v) { v.Scale(); }},
        {ID_RESET, [](CGcView& v) { v.ResetView(); }},
        {ID_TOP, [](CGcView& v) { v.Top(); }},
        {ID_BOTTOM, [](CGcView& v) { v.Bottom(); }},
        {ID_LEFT, [](CGcView& v) { v.Left(); }},
        {ID_RIGHT, [](CGcView& v) { v.Right(); }},
        {ID_ROTATE_F, [](CGcView& v) { v.RotateF(); }},
        {ID_ROTATE_H, [](CGcView& v) { v.RotateH(); }},
        {ID_ROTATE_V, [](CGcView& v) { v.RotateV(); }},
        {ID_ROTATE_D, [](CGcView& v) { v.RotateD(); }},
        {ID_MOVE_F, [](CGcView& v) { v.MoveF(); }},
        {ID_MOVE_H, [](CGcView& v) { v.MoveH(); }},
        {ID_MOVE_V, [](CGcView& v) { v.MoveV(); }},
        {ID_MOVE_D, [](CGcView& v) { v.MoveD(); }},
        {ID_XY, [](CGcView& v) { v.Xyplane(); }},
        {ID_YZ, [](CGcView& v) { v.Yzplane(); }},
        {ID_ZX, [](CGcView& v) { v.Zxplane(); }},
    };
    const auto it = commands.find(id);
    if (it == commands.end())
        return CKesView::OnCommand(id, code);
    it->second(*this);
    return TRUE;
}

int CGcView::IsCommandChecked(UINT id) const
{
    const GcComp* comp = GetDisplayed();
    const Color4V bg = m_renderer->GetBackgroundColor();
    switch (id) {
    case ID_NAME: return comp && comp->IsNameEnabled();
    case ID_NUMBER: return comp && comp->IsNumberEnabled();
    case ID_SYMBOL: return comp && comp->GetStyle() == 0;
    case ID_SKELETON: return comp && comp->GetStyle() == 1;
    case ID_WIREFRAME: return comp && comp->GetStyle() == 2;
    case ID_SOLID: return comp && comp->GetStyle() == 3;
    case ID_SPACEFILL: return comp && comp->GetStyle() == 4;
    case ID_DEPTHCUE: return m_renderer->GetOption(0, 0)->IsDepthCued();
    case ID_BACK_BLACK: return bg.r == 0 && bg.g == 0 && bg.b == 0;
    case ID_BACK_WHITE: return bg.r == 1 && bg.g == 1 && bg.b == 1;
    default: return -1;
    }
}

} // namespace velt::wd
