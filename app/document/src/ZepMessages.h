#pragma once
// Message boxes of the document: the text of a string id with its first
// "%s" replaced by an argument, recorded under the id.
#include "platform/MessageBox.h"
#include "platform/Resources.h"

inline int ShowZepMessage(UINT id, UINT type, const char* arg = nullptr)
{
    platform::MessageBoxRequest r;
    r.text = platform::LoadResourceString(id);
    if (arg) {
        int at = r.text.Find("%s");
        if (at >= 0)
            r.text = r.text.Left(at) + arg + r.text.Mid(at + 2);
    }
    r.type = type;
    r.stringId = id;
    r.helpId = id;
    return platform::ShowMessageBox(r);
}
