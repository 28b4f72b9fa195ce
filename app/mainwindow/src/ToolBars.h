#pragma once
// Registers the main program's tool-bar templates (once).
namespace velt::mainwin {
void RegisterToolBars();
}
