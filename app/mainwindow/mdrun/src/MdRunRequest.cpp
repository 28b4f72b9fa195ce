#include "VeltMdRun/MdRunRequest.h"

namespace velt::mainwin {

bool MdRunRequest::IsSafeText(const CString& part)
{
    for (char c : part.str())
        if (c == '\t' || c == '\n' || c == '\r')
            return false;
    return true;
}

CString MdRunRequest::MakeText(const CString& folder, const CString& name, int mode)
{
    if (!IsSafeText(folder) || !IsSafeText(name))
        return CString();
    CString text = folder + "/" + name;
    if (mode == kEstimate)
        text += "\t-E";
    else if (mode == kCheck)
        text += "\t-C";
    return text;
}

MdRunRequest::Result MdRunRequest::Send(const CString& text, bool remote,
                                        std::unique_ptr<platform::LocalObject>& holder)
{
    holder.reset();
    const platform::HRESULT made =
        platform::LocalObject::Create(remote ? kRemoteClass : kRunwatchClass, platform::ServerUse::Single, holder);
    if (!platform::Succeeded(made) || !holder)
        return kNoServer;
    const std::string& bytes = text.str();
    const platform::HRESULT hr = holder->SetData(kFormat, platform::Medium::File,
                                                 {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    return hr == platform::S_OK ? kDone : kFailed;
}

} // namespace velt::mainwin
