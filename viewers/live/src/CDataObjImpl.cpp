#include "live/CDataObjImpl.h"

namespace velt::live {

using namespace velt::db;

CDataObjImpl::CDataObjImpl(std::unique_ptr<ILiveWindow> window) : m_window(std::move(window))
{
}

CDataObjImpl::~CDataObjImpl() = default;

platform::HRESULT CDataObjImpl::SetData(const std::string& format, platform::Medium medium,
                                        std::span<const std::uint8_t> bytes)
{
    if (format != kLiveBlockFormat || medium != platform::Medium::Memory || !m_window)
        return platform::DV_E_FORMATETC;
    LiveLayout layout;
    try {
        layout = CheckLiveBlock(bytes);
    } catch (const LiveBlockError&) {
        return platform::DV_E_FORMATETC;
    }
    m_window->Read(bytes, layout);
    m_window->Build();
    if (!m_window->IsCreated())
        m_window->Create();
    m_window->Show();
    return platform::S_OK;
}

} // namespace velt::live
