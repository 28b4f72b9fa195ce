#pragma once
// Message boxes behind a replaceable handler. A GUI program installs one
// that shows a real box; the default writes to standard error and answers
// with the default button; tests install a scripted one.
#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

#pragma GCC visibility push(default)

enum : UINT {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xf,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xf0,
    MB_DEFBUTTON1 = 0x0,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xf00,
    MB_APPLMODAL = 0x0,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
    MB_SETFOREGROUND = 0x10000,
    MB_TOPMOST = 0x40000
};

enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

namespace platform {

struct MessageBoxRequest {
    CString text;
    CString caption;
    UINT type = MB_OK;
    UINT stringId = 0; // the resource id the text came from, 0 when given as text
    UINT helpId = 0;
    // A question that can lose its point while it is up (the run it asks
    // about has ended): once this answers true the box goes unanswered and
    // ShowMessageBox answers kBoxWithdrawn. Looked at on the box's thread.
    std::function<bool()> withdrawn;
    // The texts of the type's buttons in its order (Yes, No, Cancel), where
    // the plain words would not say what each does; empty keeps them. The
    // answers stay the type's.
    std::vector<CString> buttons;
};

// The answer of a box that went because its question was withdrawn.
inline constexpr int kBoxWithdrawn = 0;

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Installs a handler; returns the previous one. An empty handler restores
// the default.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

int ShowMessageBox(const MessageBoxRequest& request);
// A box of the string stringId whose text the caller has made from it (its
// arguments filled in).
int ShowMessageBox(UINT stringId, const CString& text, UINT type = MB_OK);

// The button a box of this type answers when nobody chooses.
int DefaultButton(UINT type);

// The caption boxes get when none is given (the program's name).
void SetMessageBoxCaption(const char* caption);

} // namespace platform

int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
// The string of the current resources with that id.
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));

#pragma GCC visibility pop
