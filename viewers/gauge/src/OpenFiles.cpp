/*
 * Puts trajectory files into the document's numbered slots, from a chosen list or a single path.
 * Both entry points first make room, asking through the hooks before full slots are cleared, then
 * set the current slot and load into it; the outcome goes to the loaded or failed hook.
 */
#include "gauge/OpenFiles.h"

namespace velt::gauge {

namespace {

// Loads path into the current slot and reports a failure.
bool LoadInto(CGaugeDoc& doc, const std::string& path, const OpenHooks& hooks)
{
    std::string error;
    if (doc.Load(path, error)) {
        if (hooks.loaded)
            hooks.loaded();
        return true;
    }
    if (hooks.failed)
        hooks.failed(error);
    return false;
}

} // namespace

int OpenFiles(CGaugeDoc& doc, const std::function<std::optional<std::vector<std::string>>()>& choose,
              const OpenHooks& hooks)
{
    const int slots = doc.SlotCount();
    int count = doc.LoadedCount();
    if (count >= slots) {
        if (!hooks.askClear())
            return 0;
        hooks.closeAll();
        count = 0;
    }
    const auto chosen = choose();
    if (!chosen || chosen->empty())
        return 0;
    const int n = int(chosen->size());
    if (n > slots) {
        hooks.tooMany();
        return 0;
    }
    // With 7 of 10 slots loaded, 4 files make 11 and the question comes up. After the clearing
    // above it cannot, as count is 0 and n at most slots.
    if (count + n > slots) {
        if (!hooks.askClear())
            return 0;
        hooks.closeAll();
        count = 0;
    }
    int slot = count + 1;
    int loaded = 0;
    for (const std::string& path : *chosen) {
        doc.SetCurrent(slot);
        if (LoadInto(doc, path, hooks) && doc.IsLoaded(slot)) {
            ++loaded;
            // Reached only on success, so a failed file leaves its slot number to the next path.
            if (++slot > slots)
                break;
        }
    }
    return loaded;
}

bool OpenDocumentFile(CGaugeDoc& doc, const std::string& path, const OpenHooks& hooks)
{
    int count = doc.LoadedCount();
    if (count >= doc.SlotCount()) {
        if (!hooks.askClear())
            return false;
        hooks.closeAll();
        count = 0;
    }
    doc.SetCurrent(count + 1);
    return LoadInto(doc, path, hooks);
}

} // namespace velt::gauge
